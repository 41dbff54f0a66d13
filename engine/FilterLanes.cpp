#include "FilterLanes.h"

#include "engine/CpuFeatures.h"

#include <algorithm>
#include <cstring>

// The voice filters are recursions: within one voice each sample waits for the previous one, so
// a single filter leaves the vector units idle. Across voices the recursions are independent;
// here one vector holds one sample of eight of them (lanes), and the loop steps all lanes at
// once. Each lane computes exactly the expressions of Filter::process, in the same order and
// without fused multiply-adds (this file is built with -ffp-contract=off, and the wide twin
// targets AVX2, which has none), so vector and scalar results agree to the bit.
namespace vn::filterLanes
{
namespace
{
    typedef float V8 __attribute__ ((vector_size (32))); // a scalar operand applies to every lane
    constexpr int width = 8;
    constexpr int maxLanes = 2 * maxVoices; // lane 2i is voice i's left channel, 2i + 1 its right
    constexpr int maxGroups = maxLanes / width;

    /** One sub-block of every lane, sample by sample: x[s][lane]. */
    struct LaneBlock
    {
        alignas (32) float x[maxSamples][maxLanes];
    };

    /** A state-variable section (qs::Svf) in eight lanes. */
    struct SvfLanes
    {
        V8 ic1eq, ic2eq, a1, a2, a3, k;

        void load (int lane, const qs::Svf& s) noexcept
        {
            ic1eq[lane] = s.ic1eq;
            ic2eq[lane] = s.ic2eq;
            a1[lane] = s.a1;
            a2[lane] = s.a2;
            a3[lane] = s.a3;
            k[lane] = s.k;
        }

        void store (int lane, qs::Svf& s) const noexcept
        {
            s.ic1eq = ic1eq[lane];
            s.ic2eq = ic2eq[lane];
        }

        [[gnu::always_inline]] inline void tick (const V8& x, V8& lp, V8& bp) noexcept
        {
            const V8 d = x - ic2eq;
            bp = a1 * ic1eq + a2 * d;
            lp = ic2eq + a2 * ic1eq + a3 * d;
            ic1eq = 2.0f * bp - ic1eq;
            ic2eq = 2.0f * lp - ic2eq;
        }
    };

    /** The single-section types: the output picked from the section's outputs as Filter does. */
    template <FilterType type>
    struct OneSection
    {
        SvfLanes s;

        void load (int lane, const Filter& f, int c) noexcept { s.load (lane, f.svf[c]); }
        void store (int lane, Filter& f, int c) const noexcept { s.store (lane, f.svf[c]); }

        [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
        {
            V8 lp, bp;
            s.tick (x, lp, bp);
            if constexpr (type == FilterType::lowPass12)
                y = lp;
            else if constexpr (type == FilterType::bandPass)
                y = bp * 1.4f;
            else
            {
                const V8 hp = x - s.k * bp - lp;
                if constexpr (type == FilterType::highPass)
                    y = hp;
                else
                    y = lp + hp;
            }
        }
    };

    struct TwoSections // "LP 24"
    {
        SvfLanes first, second;

        void load (int lane, const Filter& f, int c) noexcept
        {
            first.load (lane, f.svf[c]);
            second.load (lane, f.svf[2 + c]);
        }
        void store (int lane, Filter& f, int c) const noexcept
        {
            first.store (lane, f.svf[c]);
            second.store (lane, f.svf[2 + c]);
        }

        [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
        {
            V8 lp, bp;
            first.tick (x, lp, bp);
            second.tick (lp, y, bp);
        }
    };

    struct Formants
    {
        SvfLanes f1, f2, f3;

        void load (int lane, const Filter& f, int c) noexcept
        {
            f1.load (lane, f.svf[4 + 3 * c]);
            f2.load (lane, f.svf[5 + 3 * c]);
            f3.load (lane, f.svf[6 + 3 * c]);
        }
        void store (int lane, Filter& f, int c) const noexcept
        {
            f1.store (lane, f.svf[4 + 3 * c]);
            f2.store (lane, f.svf[5 + 3 * c]);
            f3.store (lane, f.svf[6 + 3 * c]);
        }

        [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
        {
            V8 lp, b1, b2, b3;
            f1.tick (x, lp, b1);
            f2.tick (x, lp, b2);
            f3.tick (x, lp, b3);
            y = (b1 + 0.7f * b2 + 0.45f * b3) * 1.6f;
        }
    };

    struct Ladder // "STEGE"
    {
        V8 s0, s1, s2, s3, g, k, gain;

        void load (int lane, const Filter& f, int c) noexcept
        {
            s0[lane] = f.ladder[c][0];
            s1[lane] = f.ladder[c][1];
            s2[lane] = f.ladder[c][2];
            s3[lane] = f.ladder[c][3];
            g[lane] = f.ladderG;
            k[lane] = f.ladderK;
            gain[lane] = 1.0f + 0.35f * f.ladderK;
        }
        void store (int lane, Filter& f, int c) const noexcept
        {
            f.ladder[c][0] = s0[lane];
            f.ladder[c][1] = s1[lane];
            f.ladder[c][2] = s2[lane];
            f.ladder[c][3] = s3[lane];
        }

        [[gnu::always_inline]] inline static void stage (V8& in, V8& s, const V8& g) noexcept
        {
            const V8 v = g * (in - s);
            const V8 y = s + v;
            s = y + v;
            in = y;
        }

        [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
        {
            // saturate() of Filter.h, lane-wise: clamp to +-4.5, then the rational curve.
            V8 u = x - k * s3;
            constexpr V8 lo = { -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f };
            constexpr V8 hi = { 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f };
            u = u < lo ? lo : u;
            u = u > hi ? hi : u;
            const V8 u2 = u * u;
            V8 in = u * (27.0f + u2) / (27.0f + 9.0f * u2);
            stage (in, s0, g);
            stage (in, s1, g);
            stage (in, s2, g);
            stage (in, s3, g);
            y = in * gain;
        }
    };

    template <typename Kernel, int groups>
    [[gnu::always_inline]] inline void runGroups (Kernel* kernels, LaneBlock& block, int len) noexcept
    {
        Kernel k[(size_t) groups];
        for (int g = 0; g < groups; ++g)
            k[g] = kernels[g];
        for (int s = 0; s < len; ++s)
            for (int g = 0; g < groups; ++g)
            {
                V8 x, y;
                std::memcpy (&x, &block.x[s][g * width], sizeof (x));
                k[g].step (x, y);
                std::memcpy (&block.x[s][g * width], &y, sizeof (y));
            }
        for (int g = 0; g < groups; ++g)
            kernels[g] = k[g];
    }

    template <typename Kernel>
    [[gnu::always_inline]] inline void runBody (Kernel* kernels, int groups, LaneBlock& block, int len) noexcept
    {
        switch (groups)
        {
            case 1: runGroups<Kernel, 1> (kernels, block, len); break;
            case 2: runGroups<Kernel, 2> (kernels, block, len); break;
            case 3: runGroups<Kernel, 3> (kernels, block, len); break;
            default: runGroups<Kernel, 4> (kernels, block, len); break;
        }
    }

    template <typename Kernel>
    void runBaseline (Kernel* kernels, int groups, LaneBlock& block, int len) noexcept
    {
        runBody (kernels, groups, block, len);
    }

    // The same arithmetic in 256-bit registers; AVX2 brings no FMA, so every rounding stays.
    template <typename Kernel>
    VINDRA_WIDE_TARGET void runWide (Kernel* kernels, int groups, LaneBlock& block, int len) noexcept
    {
        runBody (kernels, groups, block, len);
    }

    /** The lanes of `count` voices: states and coefficients in, the sub-block through, states out. */
    template <typename Kernel>
    void runLanes (Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
    {
        const int lanes = 2 * count;
        const int groups = (lanes + width - 1) / width;

        Kernel kernels[maxGroups] = {};
        LaneBlock block;
        for (int lane = 0; lane < lanes; ++lane)
        {
            const int voice = lane >> 1, c = lane & 1;
            kernels[lane / width].load (lane % width, *filters[voice], c);
            const float* in = c == 0 ? left[voice] : right[voice];
            for (int s = 0; s < len; ++s)
                block.x[s][lane] = in[s];
        }
        for (int s = 0; s < len; ++s) // unused lanes of the last group run on silence
            std::fill (block.x[s] + lanes, block.x[s] + groups * width, 0.0f);

        if (cpuHasAvx2())
            runWide (kernels, groups, block, len);
        else
            runBaseline (kernels, groups, block, len);

        for (int lane = 0; lane < lanes; ++lane)
        {
            const int voice = lane >> 1, c = lane & 1;
            kernels[lane / width].store (lane % width, *filters[voice], c);
            float* out = c == 0 ? left[voice] : right[voice];
            for (int s = 0; s < len; ++s)
                out[s] = block.x[s][lane];
        }
    }

    void runType (FilterType type, Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
    {
        switch (type)
        {
            case FilterType::off: return;
            case FilterType::lowPass12: return runLanes<OneSection<FilterType::lowPass12>> (filters, count, left, right, len);
            case FilterType::bandPass: return runLanes<OneSection<FilterType::bandPass>> (filters, count, left, right, len);
            case FilterType::highPass: return runLanes<OneSection<FilterType::highPass>> (filters, count, left, right, len);
            case FilterType::notch: return runLanes<OneSection<FilterType::notch>> (filters, count, left, right, len);
            case FilterType::lowPass24: return runLanes<TwoSections> (filters, count, left, right, len);
            case FilterType::ladder: return runLanes<Ladder> (filters, count, left, right, len);
            case FilterType::formant: return runLanes<Formants> (filters, count, left, right, len);
            case FilterType::comb: break;
        }
        // The comb, and any type outside the list (which passes the signal): one voice at a time.
        for (int i = 0; i < count; ++i)
            filters[i]->process (left[i], right[i], len);
    }
} // namespace

void process (Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
{
    count = std::min (count, maxVoices);
    len = std::min (len, maxSamples);
    if (count <= 0 || len <= 0)
        return;

    // Usually every voice holds the same type; otherwise each type's voices run as one group.
    Filter* groupFilters[maxVoices];
    float* groupLeft[maxVoices];
    float* groupRight[maxVoices];
    bool done[maxVoices] = {};
    for (int first = 0; first < count; ++first)
    {
        if (done[first])
            continue;
        const FilterType type = filters[first]->type;
        int n = 0;
        for (int i = first; i < count; ++i)
            if (! done[i] && filters[i]->type == type)
            {
                done[i] = true;
                groupFilters[n] = filters[i];
                groupLeft[n] = left[i];
                groupRight[n] = right[i];
                ++n;
            }
        runType (type, groupFilters, n, groupLeft, groupRight, len);
    }
}
} // namespace vn::filterLanes
