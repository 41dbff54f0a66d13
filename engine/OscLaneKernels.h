#pragma once

// The chamber's vector loops, written once for any lane width W. Include only from a file
// compiled for W's instruction set (OscLanesAvx2.cpp, OscLanesAvx512.cpp), with W in an unnamed
// namespace there, so every instance stays inside the build it was made for.
//
// W gives the vector types F (float), D (double, half the lanes, two per F) and I (int32), the
// mask type Keep of a short last group, width, and the operations used below that are not plain
// arithmetic. + - * / & work lane by lane on GCC's vector types, as the intrinsics of the same name
// do; each is the same IEEE operation on every lane in every width, so the widths give the same bits.
#include "engine/OscBlockLanes.h"
#include "engine/PhaseWarp.h"

namespace vn::osc::wide::lanes::kernels
{
/** WarpShape's constants, one per lane. */
template <class W>
struct Shape
{
    typename W::F a, bendPoint, bendLow, bendHigh, syncMul, quantSteps;
};

/** The phases of width samples in single precision: formed in double as start + m x step
    (m x step is exact), reduced to [0, 1) by the truncation, then rounded once to float. */
template <class W>
[[gnu::always_inline]] inline typename W::F phases (const Osc& o, typename W::D mLow, typename W::D mHigh) noexcept
{
    using D = typename W::D;
    const D start = W::set1 (o.start), step = W::set1 (o.step);
    const D xLow = start + mLow * step;
    const D xHigh = start + mHigh * step;
    const D fLow = xLow - W::truncate (xLow);
    const D fHigh = xHigh - W::truncate (xHigh);
    return W::narrow (fLow, fHigh);
}

/** warp<mode> of PhaseWarp.h, lane by lane. */
template <class W, WarpMode mode>
[[gnu::always_inline]] inline typename W::F warpLanes (typename W::F ph, const Shape<W>& w) noexcept
{
    using F = typename W::F;
    if constexpr (mode == warpBend)
    {
        const F low = ph * w.bendLow;
        const F high = W::set1 (0.5f) + (ph - w.bendPoint) * w.bendHigh;
        return W::whereLess (ph, w.bendPoint, low, high);
    }
    else if constexpr (mode == warpMirror)
    {
        const F twice = ph + ph;
        const F m = W::whereLess (ph, W::set1 (0.5f), twice, W::set1 (2.0f) - twice);
        return ph + (W::set1 (0.999f) * m - ph) * w.a;
    }
    else if constexpr (mode == warpSync)
    {
        const F u = ph * w.syncMul;
        return u - W::floorOf (u);
    }
    else if constexpr (mode == warpQuantise)
        return W::floorOf (ph * w.quantSteps) / w.quantSteps;
    else
        return ph;
}

/** Every oscillator's positions over a piece that begins `done` samples into the cell, width
    samples at a time. */
template <class W, WarpMode mode>
void positions (const Chamber& c, const Osc* osc, int done, int len, Positions& p) noexcept
{
    using F = typename W::F;
    using D = typename W::D;
    using I = typename W::I;
    const WarpShape ws (c.warpAmount);
    const Shape<W> shape { W::set1 (ws.a), W::set1 (ws.bendPoint), W::set1 (ws.bendLow),
                           W::set1 (ws.bendHigh), W::set1 (ws.syncMul), W::set1 (ws.quantSteps) };
    const F size = W::set1 ((float) c.size);
    const I mask = W::set1 ((int32_t) (c.size - 1));
    for (int i = 0; i < c.n; ++i)
        for (int first = 0; first < len; first += W::width)
        {
            D mLow, mHigh;
            W::sampleCounts (done + first, mLow, mHigh);
            F w = warpLanes<W, mode> (phases<W> (osc[i], mLow, mHigh), shape) + W::load (p.offset + first);
            w = w - W::floorOf (w);
            const F xx = w * size;
            const I whole = W::truncateToInt (xx);
            W::store (p.frac[i] + first, xx - W::toFloat (whole));
            W::store (p.index[i] + first, whole & mask);
        }
}

/** positions for the chamber's warp mode; false for a mode it does not know. */
template <class W>
bool positionsForWarp (const Chamber& c, const Osc* osc, int done, int len, Positions& p) noexcept
{
    switch ((WarpMode) c.warpMode)
    {
        case warpOff: positions<W, warpOff> (c, osc, done, len, p); return true;
        case warpBend: positions<W, warpBend> (c, osc, done, len, p); return true;
        case warpMirror: positions<W, warpMirror> (c, osc, done, len, p); return true;
        case warpSync: positions<W, warpSync> (c, osc, done, len, p); return true;
        case warpQuantise: positions<W, warpQuantise> (c, osc, done, len, p); return true;
    }
    return false; // the cache keeps the mode in its list
}

/** a + (b - a) x t */
template <class W>
[[gnu::always_inline]] inline typename W::F lerp (typename W::F a, typename W::F b, typename W::F t) noexcept
{
    return a + (b - a) * t;
}

/** The reads of the blended cycle, width samples at a time: every oscillator in turn adds into
    the same registers, in the order the portable loops add them into memory. */
template <class W, bool withSum>
void readCycle (const Chamber& c, const Osc* osc, const Positions& p, int len,
                float* outL, float* outR, float* sum) noexcept
{
    using F = typename W::F;
    for (int first = 0; first < len; first += W::width)
    {
        // A short last group reads zeros past len and writes nothing there.
        const typename W::Keep keep = W::keep (len - first);
        F left = W::loadPart (outL + first, keep), right = W::loadPart (outR + first, keep);
        F mean = withSum ? W::loadPart (sum + first, keep) : W::zero();
        for (int i = 0; i < c.n; ++i)
        {
            const F fx = W::load (p.frac[i] + first);
            F a, b;
            W::pairs (c.cycle, p.index[i] + first, a, b);
            const F v = lerp<W> (a, b, fx);
            left = left + v * W::set1 (osc[i].gainL);
            right = right + v * W::set1 (osc[i].gainR);
            if constexpr (withSum)
                mean = mean + v;
        }

        W::storePart (outL + first, left, keep);
        W::storePart (outR + first, right, keep);
        if constexpr (withSum)
            W::storePart (sum + first, mean, keep);
    }
}

template <class W>
void readCycleWithOrWithoutSum (const Chamber& c, const Osc* osc, const Positions& p, int len,
                                float* outL, float* outR, float* sum) noexcept
{
    if (sum != nullptr)
        readCycle<W, true> (c, osc, p, len, outL, outR, sum);
    else
        readCycle<W, false> (c, osc, p, len, outL, outR, sum);
}

/** The phase offsets into p, zeros after len up to the whole sub-block. */
template <class W>
void loadOffsets (const float* pm, int len, Positions& p) noexcept
{
    for (int first = 0; first < subBlock; first += W::width)
        W::store (p.offset + first, first < len ? W::loadPart (pm + first, W::keep (len - first)) : W::zero());
}

/** The chamber for oscillators whose phase laws are in osc: positions first, then the reads. */
template <class W>
void chamber (const Chamber& c, const Osc* osc, int done, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    Positions p;
    loadOffsets<W> (pm, len, p);
    if (! positionsForWarp<W> (c, osc, done, len, p))
        return;
    if (c.cycle == nullptr)
        avx2::readFrames (c, osc, p, len, outL, outR, sum);
    else
        readCycleWithOrWithoutSum<W> (c, osc, p, len, outL, outR, sum);
}

/** osc::chamber: each oscillator's phase law from its phase at the cell's start, the phases after
    the piece into `phases` (which may be `starts`), then the chamber. */
template <class W>
void chamberFromStarts (const Chamber& c, const double* starts, int done, double* phases, const float* pm, int len,
                        float* outL, float* outR, float* sum) noexcept
{
    Osc osc[maxUnison];
    for (int i = 0; i < c.n; ++i)
    {
        const double start = starts[i], step = wrapIncrement (c.inc[i]);
        const double end = start + (double) (done + len) * step;
        phases[i] = end - (double) (int32_t) end;
        osc[i] = { start, step, c.gainL[i], c.gainR[i] };
    }
    chamber<W> (c, osc, done, pm, len, outL, outR, sum);
}

/** frame0 + (frame1 - frame0) x mix into cycle, with the first sample again after the last. */
template <class W>
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    using F = typename W::F;
    const F m = W::set1 (mix);
    int i = 0;
    for (; i + W::width <= size; i += W::width)
    {
        const F a = W::loadUnaligned (frame0 + i), b = W::loadUnaligned (frame1 + i);
        W::storeUnaligned (cycle + i, a + (b - a) * m);
    }
    for (; i < size; ++i)
        cycle[i] = frame0[i] + (frame1[i] - frame0[i]) * mix;
    cycle[size] = cycle[0];
}
} // namespace vn::osc::wide::lanes::kernels
