// Built with -fno-trapping-math -fno-math-errno (CMakeLists.txt), so the per-sample selects of
// these loops become vector code.
#include "OscBlock.h"

#include "engine/DspMath.h"
#include "engine/KernelBuilds.h"
#include "engine/Kernels.h"
#include "engine/NoiseStep.h"

#include <cmath>

namespace vn::osc
{
void hub (double start, int done, double& phase, float inc, int len, bool wanted, float* out) noexcept
{
    // As the chambers: the phase of cell sample m is start + (m + 1) x step reduced to [0, 1).
    const double step = wrapIncrement (inc);
    const double end = start + (double) (done + len) * step;
    phase = end - (double) (int32_t) end;
    if (wanted)
        kernels::active().hubWave (start, step, done, len, out);
}

void chamber (const Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    kernels::active().chamber (c, start, done, phases, pm, len, outL, outR, sum);
}

void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    kernels::active().blendFrames (frame0, frame1, mix, size, cycle);
}

namespace
{
    /** Table positions of one oscillator over the piece: phase, warp, phase offset, wrap, index.
        The phase of sample s is start + (done + s + 1) x step reduced to [0, 1), formed in double
        precision as the accumulator would hold it (to its last bits), then used in single. */
    template <WarpMode mode>
    [[gnu::always_inline]] inline void positions (double start, double step, int done, const float* pm, const WarpShape& shape,
                                                  int len, float size, int32_t mask, int32_t* i0, float* fx) noexcept
    {
        for (int s = 0; s < len; ++s)
        {
            const double x = start + (double) (done + s + 1) * step; // 0 .. 33: truncation is floor
            const auto ph = (float) (x - (double) (int32_t) x);
            float w = warp<mode> (ph, shape) + pm[s];
            w -= floorSmall (w);
            const float xx = w * size;
            const auto whole = (int32_t) xx;
            fx[s] = xx - (float) whole;
            i0[s] = whole & mask;
        }
    }

} // namespace

} // namespace vn::osc

// The portable build of the loops that have one per instruction set.
namespace vn::kernels::portable
{
using namespace osc;

void chamber (const Chamber& c, const double* starts, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    const WarpShape shape (c.warpAmount);
    const float size = (float) c.size;
    const int32_t mask = c.size - 1;
    const float* f0 = c.frame0;
    const float* f1 = c.frame1;
    const float mix = c.frameMix;

    alignas (32) int32_t i0[subBlock];
    alignas (32) float fx[subBlock], v[subBlock];
    for (int i = 0; i < c.n; ++i)
    {
        const double start = starts[i], step = wrapIncrement (c.inc[i]);
        const double end = start + (double) (done + len) * step;
        phases[i] = end - (double) (int32_t) end;
        switch ((WarpMode) c.warpMode) // the cache keeps the mode in its list
        {
            case warpOff: positions<warpOff> (start, step, done, pm, shape, len, size, mask, i0, fx); break;
            case warpBend: positions<warpBend> (start, step, done, pm, shape, len, size, mask, i0, fx); break;
            case warpMirror: positions<warpMirror> (start, step, done, pm, shape, len, size, mask, i0, fx); break;
            case warpSync: positions<warpSync> (start, step, done, pm, shape, len, size, mask, i0, fx); break;
            case warpQuantise: positions<warpQuantise> (start, step, done, pm, shape, len, size, mask, i0, fx); break;
        }

        // The only gathers: two neighbours in one blended cycle, or in each of the two frames;
        // each value goes straight into the sums.
        const float gl = c.gainL[i], gr = c.gainR[i];
        if (const float* cycle = c.cycle)
        {
            // Each read is one pair of neighbours; four pairs are split into the lower and
            // upper samples with two shuffles.
            typedef float Quad __attribute__ ((vector_size (16)));
            int s = 0;
            for (; s + 4 <= len; s += 4)
            {
                const float* p0 = cycle + i0[s];
                const float* p1 = cycle + i0[s + 1];
                const float* p2 = cycle + i0[s + 2];
                const float* p3 = cycle + i0[s + 3];
                const Quad lo = { p0[0], p0[1], p1[0], p1[1] };
                const Quad hi = { p2[0], p2[1], p3[0], p3[1] };
                const Quad a = __builtin_shufflevector (lo, hi, 0, 2, 4, 6);
                const Quad b = __builtin_shufflevector (lo, hi, 1, 3, 5, 7);
                Quad f;
                __builtin_memcpy (&f, fx + s, sizeof (f));
                const Quad r = a + (b - a) * f;
                __builtin_memcpy (v + s, &r, sizeof (r));
            }
            for (; s < len; ++s)
            {
                const float a = cycle[i0[s]], b = cycle[i0[s] + 1];
                v[s] = a + (b - a) * fx[s];
            }
        }
        else
        {
            for (int s = 0; s < len; ++s)
            {
                const int32_t j = i0[s], k = (j + 1) & mask;
                const float a0 = f0[j], b0 = f0[k];
                const float a1 = f1[j], b1 = f1[k];
                const float s0 = a0 + (b0 - a0) * fx[s];
                const float s1 = a1 + (b1 - a1) * fx[s];
                v[s] = s0 + (s1 - s0) * mix;
            }
        }
        if (sum != nullptr)
            for (int s = 0; s < len; ++s)
            {
                outL[s] += v[s] * gl;
                outR[s] += v[s] * gr;
                sum[s] += v[s];
            }
        else
            for (int s = 0; s < len; ++s)
            {
                outL[s] += v[s] * gl;
                outR[s] += v[s] * gr;
            }
    }
}

void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    for (int i = 0; i < size; ++i)
        cycle[i] = frame0[i] + (frame1[i] - frame0[i]) * mix;
    cycle[size] = cycle[0];
}

void hubWave (double start, double step, int done, int len, float* out) noexcept
{
    osc::hubWave (start, step, done, len, out);
}
} // namespace vn::kernels::portable

namespace vn::osc
{
namespace
{
    /** The noise over len samples, sample s at gainAt (s). */
    template <typename Gain>
    [[gnu::always_inline]] inline void colouredNoise (Noise& st, Gain gainAt, int len, float* outL, float* outR) noexcept
    {
        uint32_t x = st.rng;
        float colour = st.colourState, low = st.lowState;
        const float cc = st.colourCoef, lc = st.lowCoef;
        for (int s = 0; s < len; ++s)
        {
            const float n = noiseStep::next (x, colour, low, cc, lc) * gainAt (s);
            outL[s] += n;
            outR[s] += n;
        }
        st.rng = x;
        st.colourState = colour;
        st.lowState = low;
    }
} // namespace

void noise (Noise& st, float level, int len, float* outL, float* outR) noexcept
{
    const float gain = level * 0.5f;
    colouredNoise (st, [gain] (int) { return gain; }, len, outL, outR);
}

void noise (Noise& st, dsp::Ramp level, int len, float* outL, float* outR) noexcept
{
    colouredNoise (st, [level] (int s) { return level.at (s) * 0.5f; }, len, outL, outR);
}
} // namespace vn::osc
