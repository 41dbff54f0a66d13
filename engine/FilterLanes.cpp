#include "FilterLanes.h"

#include "engine/CpuFeatures.h"
#include "engine/FilterLaneKernels.h"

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
    using namespace kernels;
    constexpr int width = 8;
    constexpr int maxLanes = 2 * maxVoices; // every voice's left channel, then every right one (LaneMap)
    constexpr int maxGroups = maxLanes / width;

    /** One sub-block of every lane, sample by sample: x[s][lane]. */
    struct LaneBlock
    {
        alignas (32) float x[maxSamples][maxLanes];
    };

    /** Which voice and channel a lane carries: the left channels fill the first groups, the
        right channels as many after them; lanes past the voice count carry silence. */
    struct LaneMap
    {
        int count, perChannel, groups; // perChannel: lanes per channel, a whole number of groups

        explicit LaneMap (int voices) noexcept
            : count (voices), perChannel ((voices + width - 1) / width * width), groups (2 * perChannel / width)
        {
        }
        int voice (int lane) const noexcept { return lane % perChannel; }
        int channel (int lane) const noexcept { return lane / perChannel; }
        bool used (int lane) const noexcept { return voice (lane) < count; }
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
        if (groups <= 2)
            runGroups<Kernel, 2> (kernels, block, len);
        else
            runGroups<Kernel, 4> (kernels, block, len);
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

    /** One filter per voice over the lanes already in `block`: states and coefficients in, the
        sub-block through, states out. */
    template <typename Kernel>
    void runLanes (Filter* const* filters, const LaneMap& map, LaneBlock& block, int len) noexcept
    {
        Kernel kernels[maxGroups] = {};
        const int lanes = map.groups * width;
        for (int lane = 0; lane < lanes; ++lane)
            if (map.used (lane))
                kernels[lane / width].load (lane % width, *filters[map.voice (lane)], map.channel (lane));

        if (cpuHasAvx2())
            runWide (kernels, map.groups, block, len);
        else
            runBaseline (kernels, map.groups, block, len);

        for (int lane = 0; lane < lanes; ++lane)
            if (map.used (lane))
                kernels[lane / width].store (lane % width, *filters[map.voice (lane)], map.channel (lane));
    }

    /** Runs one filter of every voice (all of one laned type) over the block. */
    void runType (FilterType type, Filter* const* filters, const LaneMap& map, LaneBlock& block, int len) noexcept
    {
        switch (type)
        {
            case FilterType::lowPass12: return runLanes<OneSection<FilterType::lowPass12>> (filters, map, block, len);
            case FilterType::bandPass: return runLanes<OneSection<FilterType::bandPass>> (filters, map, block, len);
            case FilterType::highPass: return runLanes<OneSection<FilterType::highPass>> (filters, map, block, len);
            case FilterType::notch: return runLanes<OneSection<FilterType::notch>> (filters, map, block, len);
            case FilterType::lowPass24: return runLanes<TwoSections> (filters, map, block, len);
            case FilterType::ladder: return runLanes<Ladder> (filters, map, block, len);
            case FilterType::formant: return runLanes<Formants> (filters, map, block, len);
            case FilterType::off:
            case FilterType::comb: return;
        }
    }

    /** Types whose state fits in lanes; the comb keeps a delay line per voice, and "off" has
        nothing to run. */
    bool laned (FilterType type) noexcept
    {
        switch (type)
        {
            case FilterType::off:
            case FilterType::comb: return false;
            case FilterType::lowPass12:
            case FilterType::lowPass24:
            case FilterType::bandPass:
            case FilterType::highPass:
            case FilterType::notch:
            case FilterType::ladder:
            case FilterType::formant: return true;
        }
        return false; // a type outside the list passes the signal
    }

    /** 8 x 8 transpose: row r of `in` (stride inStride floats) becomes column r of `out`. */
    [[gnu::always_inline]] inline void transpose8 (const float* in, int inStride, float* out, int outStride) noexcept
    {
        V8 r[8];
        for (int i = 0; i < 8; ++i)
            std::memcpy (&r[i], in + i * inStride, sizeof (V8));
        V8 t[8], u[8];
        for (int i = 0; i < 4; ++i)
        {
            t[2 * i] = __builtin_shufflevector (r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[2 * i + 1] = __builtin_shufflevector (r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int i = 0; i < 2; ++i)
        {
            const V8 a = t[4 * i], b = t[4 * i + 1], c = t[4 * i + 2], d = t[4 * i + 3];
            u[4 * i] = __builtin_shufflevector (a, c, 0, 1, 8, 9, 4, 5, 12, 13);
            u[4 * i + 1] = __builtin_shufflevector (a, c, 2, 3, 10, 11, 6, 7, 14, 15);
            u[4 * i + 2] = __builtin_shufflevector (b, d, 0, 1, 8, 9, 4, 5, 12, 13);
            u[4 * i + 3] = __builtin_shufflevector (b, d, 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (int i = 0; i < 4; ++i)
        {
            const V8 lo = __builtin_shufflevector (u[i], u[4 + i], 0, 1, 2, 3, 8, 9, 10, 11);
            const V8 hi = __builtin_shufflevector (u[i], u[4 + i], 4, 5, 6, 7, 12, 13, 14, 15);
            std::memcpy (out + i * outStride, &lo, sizeof (V8));
            std::memcpy (out + (4 + i) * outStride, &hi, sizeof (V8));
        }
    }

    /** Lane-major rows[lane][sample] to sample-major x[sample][lane] and back, in 8 x 8 tiles. */
    struct Rows
    {
        alignas (32) float x[maxLanes][maxSamples];
    };

    [[gnu::always_inline]] inline void toLanesBody (const Rows& rows, LaneBlock& block, int groups, int len) noexcept
    {
        for (int g = 0; g < groups; ++g)
            for (int s = 0; s < len; s += width)
                transpose8 (&rows.x[g * width][s], maxSamples, &block.x[s][g * width], maxLanes);
    }
    [[gnu::always_inline]] inline void fromLanesBody (const LaneBlock& block, Rows& rows, int groups, int len) noexcept
    {
        for (int g = 0; g < groups; ++g)
            for (int s = 0; s < len; s += width)
                transpose8 (&block.x[s][g * width], maxLanes, &rows.x[g * width][s], maxSamples);
    }
    void toLanesBaseline (const Rows& rows, LaneBlock& block, int groups, int len) noexcept { toLanesBody (rows, block, groups, len); }
    void fromLanesBaseline (const LaneBlock& block, Rows& rows, int groups, int len) noexcept { fromLanesBody (block, rows, groups, len); }
    VINDRA_WIDE_TARGET void toLanesWide (const Rows& rows, LaneBlock& block, int groups, int len) noexcept { toLanesBody (rows, block, groups, len); }
    VINDRA_WIDE_TARGET void fromLanesWide (const LaneBlock& block, Rows& rows, int groups, int len) noexcept { fromLanesBody (block, rows, groups, len); }

    /** The voices' samples into lanes (silence in the unused ones). */
    void gather (const LaneMap& map, float* const* left, float* const* right, int len, Rows& rows, LaneBlock& block) noexcept
    {
        const int lanes = map.groups * width;
        const auto bytes = sizeof (float) * (size_t) len;
        for (int lane = 0; lane < lanes; ++lane)
        {
            float* row = rows.x[lane];
            if (map.used (lane))
                std::memcpy (row, (map.channel (lane) == 0 ? left : right)[map.voice (lane)], bytes);
            else
                std::fill_n (row, len, 0.0f);
            std::fill (row + len, row + maxSamples, 0.0f); // the rest of the last tile
        }
        if (cpuHasAvx2())
            toLanesWide (rows, block, map.groups, len);
        else
            toLanesBaseline (rows, block, map.groups, len);
    }

    /** The lanes back into the voices' samples. */
    void scatter (const LaneMap& map, const LaneBlock& block, int len, Rows& rows, float* const* left, float* const* right) noexcept
    {
        if (cpuHasAvx2())
            fromLanesWide (block, rows, map.groups, len);
        else
            fromLanesBaseline (block, rows, map.groups, len);
        const int lanes = map.groups * width;
        const auto bytes = sizeof (float) * (size_t) len;
        for (int lane = 0; lane < lanes; ++lane)
            if (map.used (lane))
                std::memcpy ((map.channel (lane) == 0 ? left : right)[map.voice (lane)], rows.x[lane], bytes);
    }

    /** One filter per voice, all of one type: through the lanes when the type has them. */
    void runGroup (FilterType type, Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
    {
        if (type == FilterType::off)
            return;
        if (! laned (type))
        {
            for (int i = 0; i < count; ++i)
                filters[i]->process (left[i], right[i], len);
            return;
        }
        const LaneMap map (count);
        Rows rows;
        LaneBlock block;
        gather (map, left, right, len, rows, block);
        runType (type, filters, map, block, len);
        scatter (map, block, len, rows, left, right);
    }

    /** The type all the filters share, or false when they differ. */
    bool commonType (Filter* const* filters, int count, FilterType& type) noexcept
    {
        type = filters[0]->type;
        for (int i = 1; i < count; ++i)
            if (filters[i]->type != type)
                return false;
        return true;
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
        runGroup (type, groupFilters, n, groupLeft, groupRight, len);
    }
}

void processPair (Filter* const* first, Filter* const* second, int count, FilterRouting routing,
                  float* const* left, float* const* right, float* const* left2, float* const* right2, int len) noexcept
{
    count = std::min (count, maxVoices);
    len = std::min (len, maxSamples);
    if (count <= 0 || len <= 0)
        return;

    // The common case: each filter one laned type (or off) in every voice. The signal then
    // enters the lanes once and leaves once, whatever the routing.
    FilterType type1, type2;
    const bool uniform = commonType (first, count, type1) && commonType (second, count, type2);
    const bool lanes1 = laned (type1), lanes2 = laned (type2);
    if (uniform && (lanes1 || type1 == FilterType::off) && (lanes2 || type2 == FilterType::off) && (lanes1 || lanes2))
    {
        const LaneMap map (count);
        Rows rows;
        LaneBlock block;
        gather (map, left, right, len, rows, block);
        if (routing == FilterRouting::series)
        {
            runType (type1, first, map, block, len);
            runType (type2, second, map, block, len);
        }
        else
        {
            LaneBlock dry = block; // filter 2 hears the dry signal; the outputs are averaged
            runType (type1, first, map, block, len);
            runType (type2, second, map, dry, len);
            for (int s = 0; s < len; ++s)
                for (int lane = 0; lane < map.groups * width; ++lane)
                    block.x[s][lane] = (block.x[s][lane] + dry.x[s][lane]) * 0.5f;
        }
        scatter (map, block, len, rows, left, right);
        return;
    }

    if (routing == FilterRouting::series)
    {
        process (first, count, left, right, len);
        process (second, count, left, right, len);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        std::copy_n (left[i], len, left2[i]);
        std::copy_n (right[i], len, right2[i]);
    }
    process (first, count, left, right, len);
    process (second, count, left2, right2, len);
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < len; ++s)
        {
            left[i][s] = (left[i][s] + left2[i][s]) * 0.5f;
            right[i][s] = (right[i][s] + right2[i][s]) * 0.5f;
        }
}
} // namespace vn::filterLanes
