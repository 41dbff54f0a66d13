// No trapping FP exceptions are ever enabled on the audio thread; telling the compiler so lets it
// turn the per-sample selects of these loops into vector code (results are unchanged).
#pragma GCC optimize ("no-trapping-math", "no-math-errno")

#include "OscBlock.h"

#include <cmath>

namespace vn::osc
{
double wrapIncrement (float inc) noexcept
{
    const double d = (double) inc;
    return d < 1.0 ? d : d - std::floor (d);
}

void hub (double& phase, float inc, int len, bool wanted, float* out) noexcept
{
    const double step = wrapIncrement (inc);
    double p = phase;
    if (! wanted)
    {
        for (int s = 0; s < len; ++s)
        {
            p += step;
            p -= p >= 1.0 ? 1.0 : 0.0;
        }
        phase = p;
        return;
    }

    alignas (32) float ph[subBlock];
    for (int s = 0; s < len; ++s)
    {
        p += step;
        p -= p >= 1.0 ? 1.0 : 0.0;
        ph[s] = (float) p;
    }
    phase = p;
    for (int s = 0; s < len; ++s)
        out[s] = sin2pi (ph[s]);
}

namespace
{
    /** Warp constants of one sub-block, derived once from the amount. */
    struct WarpShape
    {
        float a, bendPoint, bendLow, bendHigh, syncMul, quantSteps;

        explicit WarpShape (float amount) noexcept
            : a (amount),
              bendPoint (0.5f - 0.48f * amount),
              bendLow (0.5f / bendPoint),
              bendHigh (0.5f / (1.0f - bendPoint)),
              syncMul (7.0f * amount + 1.0f),
              quantSteps (std::exp2 ((1.0f - amount) * 9.0f + 1.0f))
        {
        }
    };

    template <int mode>
    inline float warp (float ph, const WarpShape& w) noexcept
    {
        if constexpr (mode == warpBend)
            return ph < w.bendPoint ? ph * w.bendLow : 0.5f + (ph - w.bendPoint) * w.bendHigh;
        else if constexpr (mode == warpMirror)
        {
            const float m = ph < 0.5f ? ph + ph : 2.0f - (ph + ph);
            return ph + (0.999f * m - ph) * w.a;
        }
        else if constexpr (mode == warpSync)
        {
            const float u = ph * w.syncMul;
            return u - floorSmall (u);
        }
        else if constexpr (mode == warpQuantise)
            return floorSmall (ph * w.quantSteps) / w.quantSteps;
        else
            return ph;
    }

    /** Table positions of one oscillator over the sub-block: warp, phase offset, wrap, index. */
    template <int mode>
    void positions (const float* ph, const float* pm, const WarpShape& shape, int len, float size,
                    int32_t mask, int32_t* i0, int32_t* i1, float* fx) noexcept
    {
        for (int s = 0; s < len; ++s)
        {
            float w = warp<mode> (ph[s], shape) + pm[s];
            w -= floorSmall (w);
            const float xx = w * size;
            const auto whole = (int32_t) xx;
            fx[s] = xx - (float) whole;
            i0[s] = whole & mask;
            i1[s] = (whole + 1) & mask;
        }
    }

    using PositionFn = void (*) (const float*, const float*, const WarpShape&, int, float, int32_t, int32_t*, int32_t*, float*);

    PositionFn positionsFor (int mode) noexcept
    {
        switch (mode)
        {
            case warpBend: return positions<warpBend>;
            case warpMirror: return positions<warpMirror>;
            case warpSync: return positions<warpSync>;
            case warpQuantise: return positions<warpQuantise>;
            default: return positions<warpOff>;
        }
    }
} // namespace

void chamber (const Chamber& c, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    // Phases of all oscillators side by side: the double accumulators step two lanes at a time.
    typedef double Pair __attribute__ ((vector_size (16)));
    const int pairs = (c.n + 1) / 2;
    Pair p[lanes / 2], step[lanes / 2];
    for (int j = 0; j < pairs; ++j)
    {
        const int a = 2 * j, b = 2 * j + 1 < c.n ? 2 * j + 1 : 2 * j;
        p[j] = Pair { phases[a], phases[b] };
        step[j] = Pair { wrapIncrement (c.inc[a]), wrapIncrement (c.inc[b]) };
    }
    const Pair one = { 1.0, 1.0 }, zero = { 0.0, 0.0 };
    alignas (32) float ph[lanes][subBlock];
    for (int s = 0; s < len; ++s)
    {
        for (int j = 0; j < pairs; ++j)
        {
            const Pair q = p[j] + step[j];
            p[j] = q - (q >= one ? one : zero);
            ph[2 * j][s] = (float) p[j][0];
            ph[2 * j + 1][s] = (float) p[j][1];
        }
    }
    for (int i = 0; i < c.n; ++i)
        phases[i] = p[i / 2][i % 2];

    const WarpShape shape (c.warpAmount);
    const PositionFn position = positionsFor (c.warpMode);
    const float size = (float) c.size;
    const int32_t mask = c.size - 1;
    const float* f0 = c.frame0;
    const float* f1 = c.frame1;
    const float mix = c.frameMix;

    alignas (32) int32_t i0[subBlock], i1[subBlock];
    alignas (32) float fx[subBlock], v[subBlock];
    for (int i = 0; i < c.n; ++i)
    {
        position (ph[i], pm, shape, len, size, mask, i0, i1, fx);

        // The only gathers: two neighbours in each of the two frames.
        for (int s = 0; s < len; ++s)
        {
            const float a0 = f0[i0[s]], b0 = f0[i1[s]];
            const float a1 = f1[i0[s]], b1 = f1[i1[s]];
            const float s0 = a0 + (b0 - a0) * fx[s];
            const float s1 = a1 + (b1 - a1) * fx[s];
            v[s] = s0 + (s1 - s0) * mix;
        }

        const float gl = c.gainL[i], gr = c.gainR[i];
        for (int s = 0; s < len; ++s)
        {
            outL[s] += v[s] * gl;
            outR[s] += v[s] * gr;
        }
        if (sum != nullptr)
            for (int s = 0; s < len; ++s)
                sum[s] += v[s];
    }
}

void noise (Noise& st, float level, int len, float* outL, float* outR) noexcept
{
    uint32_t x = st.rng;
    float colour = st.colourState, low = st.lowState;
    const float cc = st.colourCoef, lc = st.lowCoef, gain = level * 0.5f;
    for (int s = 0; s < len; ++s)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float white = 2.0f * ((float) (x >> 8) * (1.0f / 16777216.0f)) - 1.0f;
        colour += (white - colour) * cc;
        low += (colour - low) * lc;
        const float n = (colour - low) * gain;
        outL[s] += n;
        outR[s] += n;
    }
    st.rng = x;
    st.colourState = colour;
    st.lowState = low;
}
} // namespace vn::osc
