// The chamber's loops sixteen lanes wide, and the rest of the oscillators' AVX-512 build. Compiled
// with -mavx2 -mavx512f -mavx512dq (vindra_instruction_set_sources; -ffp-contract=off keeps every
// product and sum rounded on its own, as in the portable loops, although the target has fused
// ones). Called only where the processor runs AVX-512 (Kernels.h).
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/DspMath.h"
    #include "engine/KernelBuilds.h"
    #include "engine/OscLaneKernels.h"

    #include <cstring>
    #include <immintrin.h>

namespace vn::osc::wide::lanes::avx512
{
namespace
{
    /** The operations of OscLaneKernels.h on sixteen lanes. */
    struct Lanes16
    {
        using F = __m512;
        using D = __m512d;
        using I = __m512i;
        using Keep = __mmask16;
        static constexpr int width = 16;

        [[gnu::always_inline]] static F set1 (float x) noexcept { return _mm512_set1_ps (x); }
        [[gnu::always_inline]] static D set1 (double x) noexcept { return _mm512_set1_pd (x); }
        [[gnu::always_inline]] static I set1 (int32_t x) noexcept { return _mm512_set1_epi32 (x); }
        [[gnu::always_inline]] static F zero() noexcept { return _mm512_setzero_ps(); }

        // The upper four bits of the immediate are zero, so roundscale rounds to whole numbers:
        // floorOf (-1.5) is -2, and truncate (-1.5) is -1.
        [[gnu::always_inline]] static F floorOf (F x) noexcept { return _mm512_roundscale_ps (x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
        [[gnu::always_inline]] static D truncate (D x) noexcept { return _mm512_roundscale_pd (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
        [[gnu::always_inline]] static I truncateToInt (F x) noexcept { return _mm512_cvttps_epi32 (x); }
        [[gnu::always_inline]] static F toFloat (I x) noexcept { return _mm512_cvtepi32_ps (x); }

        /** low's eight lanes rounded to float, then high's. */
        [[gnu::always_inline]] static F narrow (D low, D high) noexcept
        {
            // Low's eight floats fill the lower 256 bits through the cast, and high's are inserted
            // as the upper half, so lanes 0 to 7 come from low and lanes 8 to 15 from high.
            return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm512_cvtpd_ps (low)), _mm512_cvtpd_ps (high), 1);
        }

        /** first + 1 ... first + 16, in two halves. */
        [[gnu::always_inline]] static void sampleCounts (int first, D& low, D& high) noexcept
        {
            const D m = _mm512_set1_pd ((double) first);
            // Counts start at one: with first = 32, low holds 33 to 40 and high holds 41 to 48.
            low = _mm512_add_pd (m, _mm512_setr_pd (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0));
            high = _mm512_add_pd (m, _mm512_setr_pd (9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0));
        }

        /** yes where x < limit, otherwise no. */
        [[gnu::always_inline]] static F whereLess (F x, F limit, F yes, F no) noexcept
        {
            // The blend takes yes where a mask bit is set; the ordered compare is false when x or
            // limit is NaN, so those lanes take no.
            return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (x, limit, _CMP_LT_OQ), no, yes);
        }

        [[gnu::always_inline]] static F load (const float* p) noexcept { return _mm512_load_ps (p); }
        [[gnu::always_inline]] static void store (float* p, F x) noexcept { _mm512_store_ps (p, x); }
        [[gnu::always_inline]] static void store (int32_t* p, I x) noexcept { _mm512_store_si512 (p, x); }
        [[gnu::always_inline]] static F loadUnaligned (const float* p) noexcept { return _mm512_loadu_ps (p); }
        [[gnu::always_inline]] static void storeUnaligned (float* p, F x) noexcept { _mm512_storeu_ps (p, x); }

        [[gnu::always_inline]] static Keep keep (int remaining) noexcept
        {
            // Sixteen or more remaining sets all sixteen bits, and the shift is taken only for
            // fewer: remaining = 5 gives 0x1F, lanes 0 to 4, and remaining = 0 gives an empty
            // mask.
            return remaining >= width ? (Keep) 0xFFFF : (Keep) ((1u << remaining) - 1u);
        }

        // Masked-off lanes load as zero and their memory is not accessed, so a short last group
        // can end exactly at a buffer's end; the masked store writes only the kept lanes.
        [[gnu::always_inline]] static F loadPart (const float* p, Keep k) noexcept { return _mm512_maskz_loadu_ps (k, p); }
        [[gnu::always_inline]] static void storePart (float* p, F x, Keep k) noexcept { _mm512_mask_storeu_ps (p, k, x); }

        /** The pairs at j[k] and j[k + 1]. */
        [[gnu::always_inline]] static __m128 twoPairs (const float* t, const int32_t* j, int k) noexcept
        {
            double d0, d1;
            // Each eight-byte copy carries t[j[k]] and the value after it; _mm_set_pd puts d0 in
            // the low half, so the quarter holds j[k]'s pair first and j[k + 1]'s pair second.
            std::memcpy (&d0, t + j[k], sizeof (d0));
            std::memcpy (&d1, t + j[k + 1], sizeof (d1));
            return _mm_castpd_ps (_mm_set_pd (d1, d0));
        }

        /** Four 128-bit quarters into one vector, the first lowest. */
        [[gnu::always_inline]] static F join (__m128 q0, __m128 q1, __m128 q2, __m128 q3) noexcept
        {
            return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm256_set_m128 (q1, q0)), _mm256_set_m128 (q3, q2), 1);
        }

        /** t[j] and t[j + 1] for sixteen indices j, read as 64-bit pairs. */
        [[gnu::always_inline]] static void pairs (const float* t, const int32_t* j, F& a, F& b) noexcept
        {
            // Each 128-bit lane L: samples 4L, 4L + 1 in low, 4L + 2, 4L + 3 in high.
            const F low = join (twoPairs (t, j, 0), twoPairs (t, j, 4), twoPairs (t, j, 8), twoPairs (t, j, 12));
            const F high = join (twoPairs (t, j, 2), twoPairs (t, j, 6), twoPairs (t, j, 10), twoPairs (t, j, 14));
            // In each 128-bit lane L, low holds the pairs at j[4L] and j[4L + 1], and high the
            // pairs at j[4L + 2] and j[4L + 3]; elements 0 and 2 of each give a in sample order,
            // and elements 1 and 3 give b.
            a = _mm512_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
            b = _mm512_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
        }
    };

    using W = Lanes16;

    /** sin2pi of OscBlock.h, lane by lane. */
    [[gnu::always_inline]] inline __m512 sin2piLanes (__m512 x) noexcept
    {
        // When x + 0.5 is not negative, y is x less its nearest whole number: for x = 0.7, 1.2
        // truncates to 1, so y = -0.3; then sin (2 pi x) = sin (pi t).
        const __m512 y = _mm512_sub_ps (x, _mm512_cvtepi32_ps (_mm512_cvttps_epi32 (_mm512_add_ps (x, _mm512_set1_ps (0.5f)))));
        const __m512 t = _mm512_add_ps (y, y);
        const __mmask16 negative = _mm512_cmp_ps_mask (t, _mm512_setzero_ps(), _CMP_LT_OQ);
        const __m512 sign = _mm512_set1_ps (-0.0f); // negation flips the sign bit alone, zeros included
        const __m512 a = _mm512_mask_blend_ps (negative, t, _mm512_xor_ps (t, sign));
        // a is |t|; because sin (pi a) = sin (pi (1 - a)), values above 0.5 fold to 1 - a, which
        // keeps z within [0, pi / 2].
        const __m512 folded = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (a, _mm512_set1_ps (0.5f), _CMP_GT_OQ),
                                                    a, _mm512_sub_ps (_mm512_set1_ps (1.0f), a));
        const __m512 z = _mm512_mul_ps (_mm512_set1_ps (dsp::pi), folded);
        const __m512 z2 = _mm512_mul_ps (z, z);
        // An odd polynomial in z, worked by Horner steps in z² from the highest coefficient down
        // and ending in p = z (1 + q).
        __m512 q = _mm512_mul_ps (z2, _mm512_set1_ps (-2.5052108e-8f));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (2.7557319e-6f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (-1.9841270e-4f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (8.3333333e-3f), q));
        q = _mm512_mul_ps (z2, _mm512_add_ps (_mm512_set1_ps (-1.6666667e-1f), q));
        const __m512 p = _mm512_mul_ps (z, _mm512_add_ps (_mm512_set1_ps (1.0f), q));
        // sin is odd, so lanes with negative t take -p; for x = 0.7, t = -0.6, folded = 0.4, and
        // the result is about -0.951, which is sin (1.4 pi).
        return _mm512_mask_blend_ps (negative, p, _mm512_xor_ps (p, sign));
    }
} // namespace

} // namespace vn::osc::wide::lanes::avx512

namespace vn::kernels::avx512
{
using W = osc::wide::lanes::avx512::Lanes16;

void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    osc::wide::lanes::kernels::chamberFromStarts<W> (c, start, done, phases, pm, len, outL, outR, sum);
}

void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    osc::wide::lanes::kernels::blendFrames<W> (frame0, frame1, mix, size, cycle);
}

void hubWave (double start, double step, int done, int len, float* out) noexcept
{
    const osc::wide::lanes::Osc o { start, step, 0.0f, 0.0f };
    // For len = 20 the loop runs first = 0 with all sixteen lanes, then first = 16 with keep (4),
    // so exactly len samples of out are written.
    for (int first = 0; first < len; first += W::width)
    {
        W::D mLow, mHigh;
        W::sampleCounts (done + first, mLow, mHigh);
        W::storePart (out + first, osc::wide::lanes::avx512::sin2piLanes (osc::wide::lanes::kernels::phases<W> (o, mLow, mHigh)),
                      W::keep (len - first));
    }
}
} // namespace vn::kernels::avx512
#endif
