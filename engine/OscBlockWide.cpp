// Built with -ffp-contract=off (CMakeLists.txt): every product and sum below is rounded on its own,
// as in the portable loops of OscBlock.cpp, also where the AVX-512 target would allow a fused one.
#include "OscBlockWide.h"

#include "engine/CpuFeatures.h"
#include "engine/DspMath.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
    #include <immintrin.h>

namespace vn::osc::wide
{
namespace
{
    /** One oscillator's phase law over the sub-block: start + (s + 1) x step. */
    struct Osc
    {
        double start, step;
        float gainL, gainR;
    };

    /** Where each oscillator reads the table at each sample: the lower index (already wrapped)
        and the weight of the next sample. Lanes past the sub-block's length hold valid indices. */
    struct Positions
    {
        alignas (64) float offset[subBlock]; // the phase offsets, zero past the length
        alignas (64) int32_t index[maxUnison][subBlock];
        alignas (64) float frac[maxUnison][subBlock];
    };

    namespace avx2
    {
        using F = __m256;
        using D = __m256d;
        using I = __m256i;
        constexpr int width = 8;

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

        /** Every oscillator's positions, eight samples at a time. */
        template <WarpMode mode>
        VINDRA_WIDE_TARGET void positions (const Chamber& c, const Osc* osc, int len, Positions& p) noexcept
        {
            const WarpShape ws (c.warpAmount);
            const Shape shape { _mm256_set1_ps (ws.a), _mm256_set1_ps (ws.bendPoint), _mm256_set1_ps (ws.bendLow),
                                _mm256_set1_ps (ws.bendHigh), _mm256_set1_ps (ws.syncMul), _mm256_set1_ps (ws.quantSteps) };
            const F size = _mm256_set1_ps ((float) c.size);
            const I mask = _mm256_set1_epi32 (c.size - 1);
            for (int i = 0; i < c.n; ++i)
                for (int first = 0; first < len; first += width)
                {
                    const D m = _mm256_set1_pd ((double) first);
                    const D mLow = _mm256_add_pd (m, _mm256_setr_pd (1.0, 2.0, 3.0, 4.0));
                    const D mHigh = _mm256_add_pd (m, _mm256_setr_pd (5.0, 6.0, 7.0, 8.0));
                    F w = _mm256_add_ps (warpLanes<mode> (phases (osc[i], mLow, mHigh), shape), _mm256_load_ps (p.offset + first));
                    w = _mm256_sub_ps (w, floorOf (w));
                    const F xx = _mm256_mul_ps (w, size);
                    const I whole = _mm256_cvttps_epi32 (xx);
                    _mm256_store_ps (p.frac[i] + first, _mm256_sub_ps (xx, _mm256_cvtepi32_ps (whole)));
                    _mm256_store_si256 ((I*) (p.index[i] + first), _mm256_and_si256 (whole, mask));
                }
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

        /** f[j] and f[(j + 1) & mask] of both frames: the last sample's neighbour is the first.
            The pair of the last index is read one lower, so nothing is read past a frame. */
        VINDRA_WIDE_TARGET [[gnu::always_inline]] inline void wrappedPairs (const float* f0, const float* f1, I index, I last,
                                                                           F& a0, F& b0, F& a1, F& b1) noexcept
        {
            const I atEnd = _mm256_cmpeq_epi32 (index, last);
            alignas (32) int32_t j[width];
            _mm256_store_si256 ((I*) j, _mm256_add_epi32 (index, atEnd));
            asm ("" : "+m" (j)); // read back from memory: taking them out of the register costs more
            const F wrap = _mm256_castsi256_ps (atEnd);
            F lower, upper;
            pairs (f0, j, lower, upper);
            a0 = _mm256_blendv_ps (lower, upper, wrap);
            b0 = _mm256_blendv_ps (upper, _mm256_set1_ps (f0[0]), wrap);
            pairs (f1, j, lower, upper);
            a1 = _mm256_blendv_ps (lower, upper, wrap);
            b1 = _mm256_blendv_ps (upper, _mm256_set1_ps (f1[0]), wrap);
        }

        /** a + (b - a) x t */
        VINDRA_WIDE_TARGET [[gnu::always_inline]] inline F lerp (F a, F b, F t) noexcept
        {
            return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), t));
        }

        /** The table reads, eight samples at a time: every oscillator in turn adds into the same
            registers, in the order the portable loops add them into memory. */
        template <bool blended, bool withSum>
        VINDRA_WIDE_TARGET void read (const Chamber& c, const Osc* osc, const Positions& p, int len,
                                      float* outL, float* outR, float* sum) noexcept
        {
            const I mask = _mm256_set1_epi32 (c.size - 1);
            const F mix = _mm256_set1_ps (c.frameMix);
            const I laneIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
            for (int first = 0; first < len; first += width)
            {
                // A short last group writes nothing past len.
                const bool full = len - first >= width;
                const I keep = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (len - first), laneIndex);
                F left = load (outL + first, full, keep), right = load (outR + first, full, keep);
                F mean = withSum ? load (sum + first, full, keep) : _mm256_setzero_ps();
                for (int i = 0; i < c.n; ++i)
                {
                    const int32_t* j = p.index[i] + first;
                    const F fx = _mm256_load_ps (p.frac[i] + first);
                    F v;
                    if constexpr (blended)
                    {
                        F a, b;
                        pairs (c.cycle, j, a, b);
                        v = lerp (a, b, fx);
                    }
                    else
                    {
                        F a0, b0, a1, b1;
                        wrappedPairs (c.frame0, c.frame1, _mm256_load_si256 ((const I*) j), mask, a0, b0, a1, b1);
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

        /** The phase offsets into p, zeros after len up to the whole sub-block. */
        VINDRA_WIDE_TARGET void loadOffsets (const float* pm, int len, Positions& p) noexcept
        {
            const I laneIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
            for (int first = 0; first < subBlock; first += width)
            {
                const bool full = len - first >= width;
                const F x = first < len ? load (pm + first, full, _mm256_cmpgt_epi32 (_mm256_set1_epi32 (len - first), laneIndex))
                                        : _mm256_setzero_ps();
                _mm256_store_ps (p.offset + first, x);
            }
        }
    } // namespace avx2

    namespace avx512
    {
        using F = __m512;
        using D = __m512d;
        using I = __m512i;
        constexpr int width = 16;

        struct Shape
        {
            F a, bendPoint, bendLow, bendHigh, syncMul, quantSteps;
        };

        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline F floorOf (F x) noexcept
        {
            return _mm512_roundscale_ps (x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        }

        /** As avx2::phases, sixteen samples. */
        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline F phases (const Osc& o, D mLow, D mHigh) noexcept
        {
            const D start = _mm512_set1_pd (o.start), step = _mm512_set1_pd (o.step);
            const D xLow = _mm512_add_pd (start, _mm512_mul_pd (mLow, step));
            const D xHigh = _mm512_add_pd (start, _mm512_mul_pd (mHigh, step));
            const D fLow = _mm512_sub_pd (xLow, _mm512_roundscale_pd (xLow, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
            const D fHigh = _mm512_sub_pd (xHigh, _mm512_roundscale_pd (xHigh, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
            return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm512_cvtpd_ps (fLow)), _mm512_cvtpd_ps (fHigh), 1);
        }

        template <WarpMode mode>
        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline F warpLanes (F ph, const Shape& w) noexcept
        {
            if constexpr (mode == warpBend)
            {
                const F low = _mm512_mul_ps (ph, w.bendLow);
                const F high = _mm512_add_ps (_mm512_set1_ps (0.5f), _mm512_mul_ps (_mm512_sub_ps (ph, w.bendPoint), w.bendHigh));
                return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (ph, w.bendPoint, _CMP_LT_OQ), high, low);
            }
            else if constexpr (mode == warpMirror)
            {
                const F twice = _mm512_add_ps (ph, ph);
                const F m = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (ph, _mm512_set1_ps (0.5f), _CMP_LT_OQ),
                                                  _mm512_sub_ps (_mm512_set1_ps (2.0f), twice), twice);
                return _mm512_add_ps (ph, _mm512_mul_ps (_mm512_sub_ps (_mm512_mul_ps (_mm512_set1_ps (0.999f), m), ph), w.a));
            }
            else if constexpr (mode == warpSync)
            {
                const F u = _mm512_mul_ps (ph, w.syncMul);
                return _mm512_sub_ps (u, floorOf (u));
            }
            else if constexpr (mode == warpQuantise)
                return _mm512_div_ps (floorOf (_mm512_mul_ps (ph, w.quantSteps)), w.quantSteps);
            else
                return ph;
        }

        /** As avx2::positions, sixteen samples at a time. */
        template <WarpMode mode>
        VINDRA_WIDEST_TARGET void positions (const Chamber& c, const Osc* osc, int len, Positions& p) noexcept
        {
            const WarpShape ws (c.warpAmount);
            const Shape shape { _mm512_set1_ps (ws.a), _mm512_set1_ps (ws.bendPoint), _mm512_set1_ps (ws.bendLow),
                                _mm512_set1_ps (ws.bendHigh), _mm512_set1_ps (ws.syncMul), _mm512_set1_ps (ws.quantSteps) };
            const F size = _mm512_set1_ps ((float) c.size);
            const I mask = _mm512_set1_epi32 (c.size - 1);
            for (int i = 0; i < c.n; ++i)
                for (int first = 0; first < len; first += width)
                {
                    const D m = _mm512_set1_pd ((double) first);
                    const D mLow = _mm512_add_pd (m, _mm512_setr_pd (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0));
                    const D mHigh = _mm512_add_pd (m, _mm512_setr_pd (9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0));
                    F w = _mm512_add_ps (warpLanes<mode> (phases (osc[i], mLow, mHigh), shape), _mm512_load_ps (p.offset + first));
                    w = _mm512_sub_ps (w, floorOf (w));
                    const F xx = _mm512_mul_ps (w, size);
                    const I whole = _mm512_cvttps_epi32 (xx);
                    _mm512_store_ps (p.frac[i] + first, _mm512_sub_ps (xx, _mm512_cvtepi32_ps (whole)));
                    _mm512_store_si512 (p.index[i] + first, _mm512_and_si512 (whole, mask));
                }
        }

        /** The pairs at j[k] and j[k + 1]. */
        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline __m128 twoPairs (const float* t, const int32_t* j, int k) noexcept
        {
            double d0, d1;
            std::memcpy (&d0, t + j[k], sizeof (d0));
            std::memcpy (&d1, t + j[k + 1], sizeof (d1));
            return _mm_castpd_ps (_mm_set_pd (d1, d0));
        }

        /** Four 128-bit quarters into one vector, the first lowest. */
        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline F join (__m128 q0, __m128 q1, __m128 q2, __m128 q3) noexcept
        {
            return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm256_set_m128 (q1, q0)), _mm256_set_m128 (q3, q2), 1);
        }

        /** As avx2::pairs, sixteen indices. */
        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline void pairs (const float* t, const int32_t* j, F& a, F& b) noexcept
        {
            // Each 128-bit lane L: samples 4L, 4L + 1 in low, 4L + 2, 4L + 3 in high.
            const F low = join (twoPairs (t, j, 0), twoPairs (t, j, 4), twoPairs (t, j, 8), twoPairs (t, j, 12));
            const F high = join (twoPairs (t, j, 2), twoPairs (t, j, 6), twoPairs (t, j, 10), twoPairs (t, j, 14));
            a = _mm512_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
            b = _mm512_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
        }

        VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline F lerp (F a, F b, F t) noexcept
        {
            return _mm512_add_ps (a, _mm512_mul_ps (_mm512_sub_ps (b, a), t));
        }

        /** As avx2::read through the blended cycle, sixteen samples at a time. */
        template <bool withSum>
        VINDRA_WIDEST_TARGET void readCycle (const Chamber& c, const Osc* osc, const Positions& p, int len,
                                             float* outL, float* outR, float* sum) noexcept
        {
            for (int first = 0; first < len; first += width)
            {
                // A short last group reads zeros past len and writes nothing there.
                const __mmask16 keep = len - first >= width ? (__mmask16) 0xFFFF : (__mmask16) ((1u << (len - first)) - 1u);
                F left = _mm512_maskz_loadu_ps (keep, outL + first), right = _mm512_maskz_loadu_ps (keep, outR + first);
                F mean = withSum ? _mm512_maskz_loadu_ps (keep, sum + first) : _mm512_setzero_ps();
                for (int i = 0; i < c.n; ++i)
                {
                    const int32_t* j = p.index[i] + first;
                    const F fx = _mm512_load_ps (p.frac[i] + first);
                    F a, b;
                    pairs (c.cycle, j, a, b);
                    const F v = lerp (a, b, fx);
                    left = _mm512_add_ps (left, _mm512_mul_ps (v, _mm512_set1_ps (osc[i].gainL)));
                    right = _mm512_add_ps (right, _mm512_mul_ps (v, _mm512_set1_ps (osc[i].gainR)));
                    if constexpr (withSum)
                        mean = _mm512_add_ps (mean, v);
                }

                _mm512_mask_storeu_ps (outL + first, keep, left);
                _mm512_mask_storeu_ps (outR + first, keep, right);
                if constexpr (withSum)
                    _mm512_mask_storeu_ps (sum + first, keep, mean);
            }
        }
    } // namespace avx512

    template <Isa isa, bool blended, bool withSum>
    void readFor (const Chamber& c, const Osc* osc, const Positions& p, int len, float* outL, float* outR, float* sum) noexcept
    {
        // Reading both frames, the sixteen-lane loop measured no quicker than the eight-lane one.
        if constexpr (isa == Isa::avx512 && blended)
            avx512::readCycle<withSum> (c, osc, p, len, outL, outR, sum);
        else
            avx2::read<blended, withSum> (c, osc, p, len, outL, outR, sum);
    }

    template <Isa isa, bool blended>
    void readWithOrWithoutSum (const Chamber& c, const Osc* osc, const Positions& p, int len,
                               float* outL, float* outR, float* sum) noexcept
    {
        if (sum != nullptr)
            readFor<isa, blended, true> (c, osc, p, len, outL, outR, sum);
        else
            readFor<isa, blended, false> (c, osc, p, len, outL, outR, sum);
    }

    template <Isa isa, WarpMode mode>
    void positionsFor (const Chamber& c, const Osc* osc, int len, Positions& p) noexcept
    {
        if constexpr (isa == Isa::avx512)
            avx512::positions<mode> (c, osc, len, p);
        else
            avx2::positions<mode> (c, osc, len, p);
    }

    template <Isa isa>
    VINDRA_WIDE_TARGET void chamberWith (const Chamber& c, double* phases, const float* pm, int len,
                                         float* outL, float* outR, float* sum) noexcept
    {
        Osc osc[maxUnison];
        for (int i = 0; i < c.n; ++i)
        {
            const double start = phases[i], step = wrapIncrement (c.inc[i]);
            const double end = start + (double) len * step;
            phases[i] = end - (double) (int32_t) end;
            osc[i] = { start, step, c.gainL[i], c.gainR[i] };
        }

        Positions p;
        avx2::loadOffsets (pm, len, p);
        switch ((WarpMode) c.warpMode)
        {
            case warpOff: positionsFor<isa, warpOff> (c, osc, len, p); break;
            case warpBend: positionsFor<isa, warpBend> (c, osc, len, p); break;
            case warpMirror: positionsFor<isa, warpMirror> (c, osc, len, p); break;
            case warpSync: positionsFor<isa, warpSync> (c, osc, len, p); break;
            case warpQuantise: positionsFor<isa, warpQuantise> (c, osc, len, p); break;
            default: return; // the cache keeps the mode in its list
        }

        if (c.cycle != nullptr)
            readWithOrWithoutSum<isa, true> (c, osc, p, len, outL, outR, sum);
        else
            readWithOrWithoutSum<isa, false> (c, osc, p, len, outL, outR, sum);
    }
} // namespace

bool built (Isa) noexcept { return true; }

namespace
{
    VINDRA_WIDE_TARGET void blendAvx2 (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
    {
        const __m256 m = _mm256_set1_ps (mix);
        int i = 0;
        for (; i + 8 <= size; i += 8)
        {
            const __m256 a = _mm256_loadu_ps (frame0 + i), b = _mm256_loadu_ps (frame1 + i);
            _mm256_storeu_ps (cycle + i, _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), m)));
        }
        for (; i < size; ++i)
            cycle[i] = frame0[i] + (frame1[i] - frame0[i]) * mix;
        cycle[size] = cycle[0];
    }

    VINDRA_WIDEST_TARGET void blendAvx512 (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
    {
        const __m512 m = _mm512_set1_ps (mix);
        int i = 0;
        for (; i + 16 <= size; i += 16)
        {
            const __m512 a = _mm512_loadu_ps (frame0 + i), b = _mm512_loadu_ps (frame1 + i);
            _mm512_storeu_ps (cycle + i, _mm512_add_ps (a, _mm512_mul_ps (_mm512_sub_ps (b, a), m)));
        }
        for (; i < size; ++i)
            cycle[i] = frame0[i] + (frame1[i] - frame0[i]) * mix;
        cycle[size] = cycle[0];
    }
} // namespace

namespace
{
    /** sin2pi of OscBlock.h, lane by lane. */
    VINDRA_WIDEST_TARGET [[gnu::always_inline]] inline __m512 sin2piLanes (__m512 x) noexcept
    {
        const __m512 y = _mm512_sub_ps (x, _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (x, _mm512_set1_ps (0.5f)))));
        const __m512 t = _mm512_add_ps (y, y);
        const __mmask16 negative = _mm512_cmp_ps_mask (t, _mm512_setzero_ps(), _CMP_LT_OQ);
        const __m512 sign = _mm512_set1_ps (-0.0f); // negation flips the sign bit alone, zeros included
        const __m512 a = _mm512_mask_blend_ps (negative, t, _mm512_xor_ps (t, sign));
        const __m512 folded = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (a, _mm512_set1_ps (0.5f), _CMP_GT_OQ),
                                                    a, _mm512_sub_ps (_mm512_set1_ps (1.0f), a));
        const __m512 z = _mm512_mul_ps (_mm512_set1_ps (dsp::pi), folded);
        const __m512 z2 = _mm512_mul_ps (z, z);
        __m512 q = _mm512_mul_ps (z2, _mm512_set1_ps (-2.5052108e-8f));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (2.7557319e-6f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (-1.9841270e-4f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (8.3333333e-3f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (-1.6666667e-1f), q));
        const __m512 p = _mm512_mul_ps (z, _mm512_add_ps (_mm512_set1_ps (1.0f), q));
        return _mm512_mask_blend_ps (negative, p, _mm512_xor_ps (p, sign));
    }
} // namespace

VINDRA_WIDEST_TARGET void hubWaveAvx512 (double start, double step, int len, float* out) noexcept
{
    const Osc o { start, step, 0.0f, 0.0f };
    for (int first = 0; first < len; first += avx512::width)
    {
        const __m512d m = _mm512_set1_pd ((double) first);
        const __m512d mLow = _mm512_add_pd (m, _mm512_setr_pd (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0));
        const __m512d mHigh = _mm512_add_pd (m, _mm512_setr_pd (9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0));
        const __mmask16 keep = len - first >= avx512::width ? (__mmask16) 0xFFFF : (__mmask16) ((1u << (len - first)) - 1u);
        _mm512_mask_storeu_ps (out + first, keep, sin2piLanes (avx512::phases (o, mLow, mHigh)));
    }
}

void blendFrames (Isa isa, const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    if (isa == Isa::avx512)
        blendAvx512 (frame0, frame1, mix, size, cycle);
    else
        blendAvx2 (frame0, frame1, mix, size, cycle);
}

void chamber (Isa isa, const Chamber& c, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    if (isa == Isa::avx512)
        chamberWith<Isa::avx512> (c, phases, pm, len, outL, outR, sum);
    else
        chamberWith<Isa::avx2> (c, phases, pm, len, outL, outR, sum);
}
} // namespace vn::osc::wide

#else

namespace vn::osc::wide
{
bool built (Isa) noexcept { return false; }

void chamber (Isa, const Chamber&, double*, const float*, int, float*, float*, float*) noexcept {}

void blendFrames (Isa, const float*, const float*, float, int, float*) noexcept {}

void hubWaveAvx512 (double, double, int, float*) noexcept {}
} // namespace vn::osc::wide

#endif
