// Built with -ffp-contract=off (CMakeLists.txt): every product and sum below is rounded on its own,
// as in the portable loops of OscBlock.cpp.
#include "OscBlockAvx2.h"

#include "engine/CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
    #include <immintrin.h>

namespace vn::osc::avx2
{
namespace
{
    using F = __m256;
    using D = __m256d;
    using I = __m256i;
    constexpr int width = 8;

    /** One oscillator's phase law over the sub-block: start + (s + 1) x step. */
    struct Osc
    {
        double start, step;
        float gainL, gainR;
    };

    /** WarpShape's constants, one per lane. */
    struct Shape
    {
        F a, bendPoint, bendLow, bendHigh, syncMul, quantSteps;
    };

    /** floorSmall: the truncation, one lower where it lies above x; that is floor for every value. */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F floorOf (F x) noexcept
    {
        return _mm256_round_ps (x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }

    /** The phases of eight samples in single precision: formed in double as start + m x step
        (m x step is exact), reduced to [0, 1) by the truncation, then rounded once to float. */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F phases (const Osc& o, D mLow, D mHigh) noexcept
    {
        const D start = _mm256_set1_pd (o.start), step = _mm256_set1_pd (o.step);
        const D xLow = _mm256_add_pd (start, _mm256_mul_pd (mLow, step));
        const D xHigh = _mm256_add_pd (start, _mm256_mul_pd (mHigh, step));
        const D fLow = _mm256_sub_pd (xLow, _mm256_round_pd (xLow, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        const D fHigh = _mm256_sub_pd (xHigh, _mm256_round_pd (xHigh, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        return _mm256_set_m128 (_mm256_cvtpd_ps (fHigh), _mm256_cvtpd_ps (fLow));
    }

    /** warp<mode> of PhaseWarp.h, lane by lane. */
    template <WarpMode mode>
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F warpLanes (F ph, const Shape& w) noexcept
    {
        if constexpr (mode == warpBend)
        {
            const F low = _mm256_mul_ps (ph, w.bendLow);
            const F high = _mm256_add_ps (_mm256_set1_ps (0.5f), _mm256_mul_ps (_mm256_sub_ps (ph, w.bendPoint), w.bendHigh));
            return _mm256_blendv_ps (high, low, _mm256_cmp_ps (ph, w.bendPoint, _CMP_LT_OQ));
        }
        else if constexpr (mode == warpMirror)
        {
            const F twice = _mm256_add_ps (ph, ph);
            const F m = _mm256_blendv_ps (_mm256_sub_ps (_mm256_set1_ps (2.0f), twice), twice,
                                          _mm256_cmp_ps (ph, _mm256_set1_ps (0.5f), _CMP_LT_OQ));
            return _mm256_add_ps (ph, _mm256_mul_ps (_mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (0.999f), m), ph), w.a));
        }
        else if constexpr (mode == warpSync)
        {
            const F u = _mm256_mul_ps (ph, w.syncMul);
            return _mm256_sub_ps (u, floorOf (u));
        }
        else if constexpr (mode == warpQuantise)
            return _mm256_div_ps (floorOf (_mm256_mul_ps (ph, w.quantSteps)), w.quantSteps);
        else
            return ph;
    }

    /** t[k] and t[k + 1] in the low half. */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline __m128 pairAt (const float* t, int32_t k) noexcept
    {
        double d;
        std::memcpy (&d, t + k, sizeof (d));
        return _mm_castpd_ps (_mm_set_sd (d));
    }

    /** t[j] and t[j + 1] for eight indices j, read as eight 64-bit pairs: on the processors at
        hand this is much quicker than two gathers. */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline void pairs (const float* t, const int32_t* j, F& a, F& b) noexcept
    {
        // [a0 b0 a1 b1 | a4 b4 a5 b5] and [a2 b2 a3 b3 | a6 b6 a7 b7]; one shuffle each splits them.
        const F low = _mm256_set_m128 (_mm_movelh_ps (pairAt (t, j[4]), pairAt (t, j[5])), _mm_movelh_ps (pairAt (t, j[0]), pairAt (t, j[1])));
        const F high = _mm256_set_m128 (_mm_movelh_ps (pairAt (t, j[6]), pairAt (t, j[7])), _mm_movelh_ps (pairAt (t, j[2]), pairAt (t, j[3])));
        a = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
        b = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
    }

    /** f[j] and f[(j + 1) & mask] of one frame: the last sample's neighbour is the first. The
        pair of the last index is read one lower, so nothing is read past the frame. */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline void wrappedPairs (const float* f, I index, I last, F& a, F& b) noexcept
    {
        const I atEnd = _mm256_cmpeq_epi32 (index, last);
        F lower, upper;
        alignas (32) int32_t j[width];
        _mm256_store_si256 ((I*) j, _mm256_add_epi32 (index, atEnd));
        asm ("" : "+m" (j)); // read back from memory: taking them out of the register costs more
        pairs (f, j, lower, upper);
        const F wrap = _mm256_castsi256_ps (atEnd);
        a = _mm256_blendv_ps (lower, upper, wrap);
        b = _mm256_blendv_ps (upper, _mm256_set1_ps (f[0]), wrap);
    }

    /** Eight samples from p, or the first of them where keep says so (zeros in the rest). */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F load (const float* p, bool full, I keep) noexcept
    {
        return full ? _mm256_loadu_ps (p) : _mm256_maskload_ps (p, keep);
    }

    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline void store (float* p, F x, bool full, I keep) noexcept
    {
        if (full)
            _mm256_storeu_ps (p, x);
        else
            _mm256_maskstore_ps (p, keep, x);
    }

    /** a + (b - a) x t */
    VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F lerp (F a, F b, F t) noexcept
    {
        return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), t));
    }

    /** The chamber in two passes over the sub-block. The first works out every oscillator's
        table positions (long chains of arithmetic, independent of each other, so they overlap);
        the second reads the table and, eight samples at a time, adds every oscillator in turn
        into the same registers, in the order the portable loops add them into memory. */
    template <WarpMode mode, bool blended, bool withSum>
    VINDRA_WIDE_TARGET void run (const Chamber& c, const Osc* osc, const float* pm, int len,
                                 float* outL, float* outR, float* sum) noexcept
    {
        const WarpShape ws (c.warpAmount);
        const Shape shape { _mm256_set1_ps (ws.a), _mm256_set1_ps (ws.bendPoint), _mm256_set1_ps (ws.bendLow),
                            _mm256_set1_ps (ws.bendHigh), _mm256_set1_ps (ws.syncMul), _mm256_set1_ps (ws.quantSteps) };
        const F size = _mm256_set1_ps ((float) c.size);
        const I mask = _mm256_set1_epi32 (c.size - 1);
        const I laneIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        const int groups = (len + width - 1) / width;

        // A short last group reads zeros past len and writes nothing there.
        alignas (32) float offsets[subBlock];
        for (int g = 0; g < groups; ++g)
        {
            const int first = g * width;
            const bool full = len - first >= width;
            _mm256_store_ps (offsets + first, load (pm + first, full, _mm256_cmpgt_epi32 (_mm256_set1_epi32 (len - first), laneIndex)));
        }

        alignas (32) int32_t index[maxUnison][subBlock];
        alignas (32) float frac[maxUnison][subBlock];
        for (int i = 0; i < c.n; ++i)
            for (int first = 0; first < len; first += width)
            {
                const D m = _mm256_set1_pd ((double) first);
                const D mLow = _mm256_add_pd (m, _mm256_setr_pd (1.0, 2.0, 3.0, 4.0));
                const D mHigh = _mm256_add_pd (m, _mm256_setr_pd (5.0, 6.0, 7.0, 8.0));
                F w = _mm256_add_ps (warpLanes<mode> (phases (osc[i], mLow, mHigh), shape), _mm256_load_ps (offsets + first));
                w = _mm256_sub_ps (w, floorOf (w));
                const F xx = _mm256_mul_ps (w, size);
                const I whole = _mm256_cvttps_epi32 (xx);
                _mm256_store_ps (frac[i] + first, _mm256_sub_ps (xx, _mm256_cvtepi32_ps (whole)));
                _mm256_store_si256 ((I*) (index[i] + first), _mm256_and_si256 (whole, mask));
            }

        const F mix = _mm256_set1_ps (c.frameMix);
        const float* cycle = c.cycle;
        const float* f0 = c.frame0;
        const float* f1 = c.frame1;
        for (int first = 0; first < len; first += width)
        {
            const bool full = len - first >= width;
            const I keep = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (len - first), laneIndex);
            F left = load (outL + first, full, keep), right = load (outR + first, full, keep);
            F mean = withSum ? load (sum + first, full, keep) : _mm256_setzero_ps();
            for (int i = 0; i < c.n; ++i)
            {
                const int32_t* j = index[i] + first;
                const F fx = _mm256_load_ps (frac[i] + first);
                F v;
                if constexpr (blended)
                {
                    F a, b;
                    pairs (cycle, j, a, b);
                    v = lerp (a, b, fx);
                }
                else
                {
                    F a0, b0, a1, b1;
                    const I i0 = _mm256_load_si256 ((const I*) j);
                    wrappedPairs (f0, i0, mask, a0, b0);
                    wrappedPairs (f1, i0, mask, a1, b1);
                    v = lerp (lerp (a0, b0, fx), lerp (a1, b1, fx), mix);
                }
                left = _mm256_add_ps (left, _mm256_mul_ps (v, _mm256_set1_ps (osc[i].gainL)));
                right = _mm256_add_ps (right, _mm256_mul_ps (v, _mm256_set1_ps (osc[i].gainR)));
                if constexpr (withSum)
                    mean = _mm256_add_ps (mean, v);
            }

            store (outL + first, left, full, keep);
            store (outR + first, right, full, keep);
            if constexpr (withSum)
                store (sum + first, mean, full, keep);
        }
    }

    template <WarpMode mode>
    VINDRA_WIDE_TARGET void runMode (const Chamber& c, const Osc* osc, const float* pm, int len,
                                     float* outL, float* outR, float* sum) noexcept
    {
        if (c.cycle != nullptr)
        {
            if (sum != nullptr)
                run<mode, true, true> (c, osc, pm, len, outL, outR, sum);
            else
                run<mode, true, false> (c, osc, pm, len, outL, outR, sum);
        }
        else if (sum != nullptr)
            run<mode, false, true> (c, osc, pm, len, outL, outR, sum);
        else
            run<mode, false, false> (c, osc, pm, len, outL, outR, sum);
    }
} // namespace

bool available() noexcept { return true; }

VINDRA_WIDE_TARGET void chamber (const Chamber& c, double* phases, const float* pm, int len,
                                 float* outL, float* outR, float* sum) noexcept
{
    Osc osc[maxUnison];
    const int n = c.n;
    for (int i = 0; i < n; ++i)
    {
        const double start = phases[i], step = wrapIncrement (c.inc[i]);
        const double end = start + (double) len * step;
        phases[i] = end - (double) (int32_t) end;
        osc[i] = { start, step, c.gainL[i], c.gainR[i] };
    }

    switch ((WarpMode) c.warpMode)
    {
        case warpOff: runMode<warpOff> (c, osc, pm, len, outL, outR, sum); break;
        case warpBend: runMode<warpBend> (c, osc, pm, len, outL, outR, sum); break;
        case warpMirror: runMode<warpMirror> (c, osc, pm, len, outL, outR, sum); break;
        case warpSync: runMode<warpSync> (c, osc, pm, len, outL, outR, sum); break;
        case warpQuantise: runMode<warpQuantise> (c, osc, pm, len, outL, outR, sum); break;
    }
}
} // namespace vn::osc::avx2

#else

namespace vn::osc::avx2
{
bool available() noexcept { return false; }

void chamber (const Chamber&, double*, const float*, int, float*, float*, float*) noexcept {}
} // namespace vn::osc::avx2

#endif
