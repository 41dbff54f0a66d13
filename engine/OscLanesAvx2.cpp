// The chamber's loops eight lanes wide, and the rest of the oscillators' AVX2 build. Compiled with
// -mavx2 alone (vindra_instruction_set_sources; no FMA, and -ffp-contract=off), so every product
// and sum rounds on its own, as in the portable loops, and nothing here needs more than AVX2.
// Called only where the processor runs AVX2 (Kernels.h).
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/KernelBuilds.h"
    #include "engine/OscLaneKernels.h"

    #include <cstring>
    #include <immintrin.h>

namespace vn::osc::wide::lanes::avx2
{
namespace
{
    /** The operations of OscLaneKernels.h on eight lanes. */
    struct Lanes8
    {
        using F = __m256;
        using D = __m256d;
        using I = __m256i;
        static constexpr int width = 8;

        /** A short last group: full, or the lanes to keep. */
        struct Keep
        {
            bool full;
            I lanes;
        };

        [[gnu::always_inline]] static F set1 (float x) noexcept { return _mm256_set1_ps (x); }
        [[gnu::always_inline]] static D set1 (double x) noexcept { return _mm256_set1_pd (x); }
        [[gnu::always_inline]] static I set1 (int32_t x) noexcept { return _mm256_set1_epi32 (x); }
        [[gnu::always_inline]] static F zero() noexcept { return _mm256_setzero_ps(); }

        /** floorSmall: the truncation, one lower where it lies above x; that is floor for every value. */
        [[gnu::always_inline]] static F floorOf (F x) noexcept { return _mm256_round_ps (x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
        [[gnu::always_inline]] static D truncate (D x) noexcept { return _mm256_round_pd (x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
        [[gnu::always_inline]] static I truncateToInt (F x) noexcept { return _mm256_cvttps_epi32 (x); }
        [[gnu::always_inline]] static F toFloat (I x) noexcept { return _mm256_cvtepi32_ps (x); }

        /** low's four lanes rounded to float, then high's. */
        [[gnu::always_inline]] static F narrow (D low, D high) noexcept { return _mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low)); }

        /** first + 1 ... first + 8, in two halves. */
        [[gnu::always_inline]] static void sampleCounts (int first, D& low, D& high) noexcept
        {
            const D m = _mm256_set1_pd ((double) first);
            low = _mm256_add_pd (m, _mm256_setr_pd (1.0, 2.0, 3.0, 4.0));
            high = _mm256_add_pd (m, _mm256_setr_pd (5.0, 6.0, 7.0, 8.0));
        }

        /** yes where x < limit, otherwise no. */
        [[gnu::always_inline]] static F whereLess (F x, F limit, F yes, F no) noexcept
        {
            return _mm256_blendv_ps (no, yes, _mm256_cmp_ps (x, limit, _CMP_LT_OQ));
        }

        [[gnu::always_inline]] static F load (const float* p) noexcept { return _mm256_load_ps (p); }
        [[gnu::always_inline]] static void store (float* p, F x) noexcept { _mm256_store_ps (p, x); }
        [[gnu::always_inline]] static void store (int32_t* p, I x) noexcept { _mm256_store_si256 ((I*) p, x); }
        [[gnu::always_inline]] static F loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
        [[gnu::always_inline]] static void storeUnaligned (float* p, F x) noexcept { _mm256_storeu_ps (p, x); }

        [[gnu::always_inline]] static Keep keep (int remaining) noexcept
        {
            return { remaining >= width, _mm256_cmpgt_epi32 (_mm256_set1_epi32 (remaining), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)) };
        }

        /** Eight samples from p, or those keep says (zeros in the rest). */
        [[gnu::always_inline]] static F loadPart (const float* p, Keep k) noexcept
        {
            return k.full ? _mm256_loadu_ps (p) : _mm256_maskload_ps (p, k.lanes);
        }

        [[gnu::always_inline]] static void storePart (float* p, F x, Keep k) noexcept
        {
            if (k.full)
                _mm256_storeu_ps (p, x);
            else
                _mm256_maskstore_ps (p, k.lanes, x);
        }

        /** t[k] and t[k + 1] in the low half. */
        [[gnu::always_inline]] static __m128 pairAt (const float* t, int32_t k) noexcept
        {
            double d;
            std::memcpy (&d, t + k, sizeof (d));
            return _mm_castpd_ps (_mm_set_sd (d));
        }

        /** t[j] and t[j + 1] for eight indices j, read as eight 64-bit pairs: on the processors at
            hand this is much quicker than two gathers. */
        [[gnu::always_inline]] static void pairs (const float* t, const int32_t* j, F& a, F& b) noexcept
        {
            // [a0 b0 a1 b1 | a4 b4 a5 b5] and [a2 b2 a3 b3 | a6 b6 a7 b7]; one shuffle each splits them.
            const F low = _mm256_set_m128 (_mm_movelh_ps (pairAt (t, j[4]), pairAt (t, j[5])), _mm_movelh_ps (pairAt (t, j[0]), pairAt (t, j[1])));
            const F high = _mm256_set_m128 (_mm_movelh_ps (pairAt (t, j[6]), pairAt (t, j[7])), _mm_movelh_ps (pairAt (t, j[2]), pairAt (t, j[3])));
            a = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
            b = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
        }
    };

    using W = Lanes8;
    using F = W::F;
    using I = W::I;

    /** f[j] and f[(j + 1) & mask] of both frames: the last sample's neighbour is the first.
        The pair of the last index is read one lower, so nothing is read past a frame. */
    [[gnu::always_inline]] inline void wrappedPairs (const float* f0, const float* f1, I index, I last,
                                                     F& a0, F& b0, F& a1, F& b1) noexcept
    {
        const I atEnd = _mm256_cmpeq_epi32 (index, last);
        alignas (32) int32_t j[W::width];
        _mm256_store_si256 ((I*) j, _mm256_add_epi32 (index, atEnd));
        asm ("" : "+m" (j)); // read back from memory: taking them out of the register costs more
        const F wrap = _mm256_castsi256_ps (atEnd);
        F lower, upper;
        W::pairs (f0, j, lower, upper);
        a0 = _mm256_blendv_ps (lower, upper, wrap);
        b0 = _mm256_blendv_ps (upper, _mm256_set1_ps (f0[0]), wrap);
        W::pairs (f1, j, lower, upper);
        a1 = _mm256_blendv_ps (lower, upper, wrap);
        b1 = _mm256_blendv_ps (upper, _mm256_set1_ps (f1[0]), wrap);
    }

    /** As kernels::readCycle, through both frames. */
    template <bool withSum>
    void readFramesWith (const Chamber& c, const Osc* osc, const Positions& p, int len,
                         float* outL, float* outR, float* sum) noexcept
    {
        const I mask = _mm256_set1_epi32 (c.size - 1);
        const F mix = _mm256_set1_ps (c.frameMix);
        for (int first = 0; first < len; first += W::width)
        {
            // A short last group reads zeros past len and writes nothing there.
            const W::Keep keep = W::keep (len - first);
            F left = W::loadPart (outL + first, keep), right = W::loadPart (outR + first, keep);
            F mean = withSum ? W::loadPart (sum + first, keep) : W::zero();
            for (int i = 0; i < c.n; ++i)
            {
                const int32_t* j = p.index[i] + first;
                const F fx = _mm256_load_ps (p.frac[i] + first);
                F a0, b0, a1, b1;
                wrappedPairs (c.frame0, c.frame1, _mm256_load_si256 ((const I*) j), mask, a0, b0, a1, b1);
                const F v = kernels::lerp<W> (kernels::lerp<W> (a0, b0, fx), kernels::lerp<W> (a1, b1, fx), mix);
                left = _mm256_add_ps (left, _mm256_mul_ps (v, _mm256_set1_ps (osc[i].gainL)));
                right = _mm256_add_ps (right, _mm256_mul_ps (v, _mm256_set1_ps (osc[i].gainR)));
                if constexpr (withSum)
                    mean = _mm256_add_ps (mean, v);
            }

            W::storePart (outL + first, left, keep);
            W::storePart (outR + first, right, keep);
            if constexpr (withSum)
                W::storePart (sum + first, mean, keep);
        }
    }
} // namespace

void readFrames (const Chamber& c, const Osc* osc, const Positions& p, int len,
                 float* outL, float* outR, float* sum) noexcept
{
    if (sum != nullptr)
        readFramesWith<true> (c, osc, p, len, outL, outR, sum);
    else
        readFramesWith<false> (c, osc, p, len, outL, outR, sum);
}
} // namespace vn::osc::wide::lanes::avx2

namespace vn::kernels::avx2
{
using W = osc::wide::lanes::avx2::Lanes8;

void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept
{
    osc::wide::lanes::kernels::chamberFromStarts<W> (c, start, done, phases, pm, len, outL, outR, sum);
}

void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept
{
    osc::wide::lanes::kernels::blendFrames<W> (frame0, frame1, mix, size, cycle);
}

// The portable loop, which the compiler turns into eight-lane code here.
void hubWave (double start, double step, int done, int len, float* out) noexcept
{
    osc::hubWave (start, step, done, len, out);
}
} // namespace vn::kernels::avx2
#endif
