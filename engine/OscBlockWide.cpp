// The dispatch to the chamber's loops of each width (OscLanesAvx2.cpp, OscLanesAvx512.cpp).
#include "OscBlockWide.h"

#if defined(__x86_64__) || defined(__i386__)
    #include "engine/CpuFeatures.h"
    #include "engine/OscBlockLanes.h"

namespace vn::osc::wide
{
namespace
{
    using lanes::Osc;

    // Turns each oscillator's phase at the cell's start into its phase law, writes the phases
    // after the piece, then runs the loops for isa. Each start is read before its slot in phases
    // is written, so phases may be starts itself.
    template <Isa isa>
    VINDRA_WIDE_TARGET void chamberWith (const Chamber& c, const double* starts, int done, double* phases, const float* pm,
                                         int len, float* outL, float* outR, float* sum) noexcept
    {
        Osc osc[maxUnison];
        for (int i = 0; i < c.n; ++i)
        {
            const double start = starts[i], step = wrapIncrement (c.inc[i]);
            // Counted from the cell's start, so the pieces of a cell give the same bits as the
            // whole: start 0.25, step 0.1, done 8, len 8 gives end = 0.25 + 16 x 0.1 = 1.85.
            const double end = start + (double) (done + len) * step;
            // Truncation keeps the fraction, 0.85 in that example; it acts as floor while end is
            // non-negative.
            phases[i] = end - (double) (int32_t) end;
            osc[i] = { start, step, c.gainL[i], c.gainR[i] };
        }

        // Chosen at compile time, so each instance reaches only its own width's loops.
        if constexpr (isa == Isa::avx512)
            lanes::avx512::chamber (c, osc, done, pm, len, outL, outR, sum);
        else
            lanes::avx2::chamber (c, osc, done, pm, len, outL, outR, sum);
    }
} // namespace

// An x86 build holds both widths, whatever isa is asked about.
bool built (Isa) noexcept { return true; }

void hubWaveAvx512 (double start, double step, int done, int len, float* out) noexcept
{
    lanes::avx512::hubWave (start, step, done, len, out);
}

void blendFrames (Isa isa, const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    // Every isa other than avx512 takes the eight-lane loops.
    if (isa == Isa::avx512)
        lanes::avx512::blendFrames (frame0, frame1, mix, size, cycle);
    else
        lanes::avx2::blendFrames (frame0, frame1, mix, size, cycle);
}

void chamber (Isa isa, const Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    if (isa == Isa::avx512)
        chamberWith<Isa::avx512> (c, start, done, phases, pm, len, outL, outR, sum);
    else
        chamberWith<Isa::avx2> (c, start, done, phases, pm, len, outL, outR, sum);
}
} // namespace vn::osc::wide

#else

namespace vn::osc::wide
{
// Elsewhere built reports false and the other entry points do nothing.
bool built (Isa) noexcept { return false; }

void chamber (Isa, const Chamber&, const double*, int, double*, const float*, int, float*, float*, float*) noexcept {}

void blendFrames (Isa, const float*, const float*, float, int, float*) noexcept {}

void hubWaveAvx512 (double, double, int, int, float*) noexcept {}
} // namespace vn::osc::wide

#endif
