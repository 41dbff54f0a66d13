// The portable build keeps eight-lane values in pairs of 128-bit registers. They never cross a
// call (every kernel function is always inlined), so the ABI the compiler warns about is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "FilterLanes.h"

#include "engine/FilterLaneLoops.h"
#include "engine/KernelBuilds.h"
#include "engine/Kernels.h"

#include <algorithm>

// Groups the voices by their filters' types and moves their samples into lanes and back; the
// loops over the lanes come from the build the kernel table holds (FilterLaneLoops.h).
namespace
{
// Alone, the one-section types and "LP 24" run faster per voice here: moving the samples into
// lanes and back costs more than eight lanes in two 128-bit halves save (sixteen voices, the
// stage with drive: "LP 24" 18.2 ms per voice, 25.3 in lanes; "LP 12" 15.8 against 23.7; "BP",
// "HP" and "NOTCH" alike). "STEGE" (57.1 against 42.0) and "FORMANT" (42.0 against 35.0) do
// enough arithmetic per sample to pay for the move. Beside one of those the others ride along
// in lanes ("STEGE" into "LP 24": 49.6 ms, against 61.8 with "LP 24" per voice and 73.9 with
// both per voice).
struct Build
{
    static constexpr bool inLanes (vn::FilterType type) noexcept
    {
        return type == vn::FilterType::ladder || type == vn::FilterType::formant;
    }
};
} // namespace

// The portable build: the same loops in whatever vectors the baseline instruction set has.
const vn::filterLanes::Kernels vn::kernels::portable::filterLanes = vn::filterLanes::loops::kernels<Build>();

namespace vn::filterLanes
{
namespace
{
    const Kernels& activeKernels() noexcept { return *kernels::active().filterLanes; }

    /** Whether a type's lanes must pay for moving the samples themselves (alone), or run where
        another filter has paid for that already (riding along). */
    enum class Move
    {
        alone,
        ridingAlong
    };

    /** The build's loop for the type, or null where the type runs per voice: "KAM", whose delay
        line a vector cannot share, "AV", which has nothing to run, and, alone, the types whose
        lanes in this build do not pay for the move. */
    Kernels::Run laneRun (const Kernels& k, FilterType type, Move move) noexcept
    {
        const auto t = (int) type;
        if (t < 0 || t >= numFilterTypes)
            return nullptr; // a type outside the list passes
        return move == Move::alone ? k.run[t] : k.lanes[t];
    }

    bool laned (const Kernels& k, FilterType type, Move move = Move::alone) noexcept { return laneRun (k, type, move) != nullptr; }

    /** Runs one filter of every voice (all of one laned type) over the block. */
    void runType (const Kernels& k, FilterType type, Move move, Filter* const* filters, const LaneMap& map, LaneBlock& block, int len) noexcept
    {
        if (const auto run = laneRun (k, type, move))
            run (filters, map, block, len);
    }

    /** Silence for the lanes past the voice count to read. */
    alignas (32) const float silentRow[maxSamples] = {};

    /** Where each lane's samples are read from and written to: straight in the voice's buffer
        when the sub-block is whole tiles long, else in a row of `rows` padded with silence to the
        end of its last tile (the voice's buffer may end at len). Lanes past the voice count read
        silence and write into their row of `rows`. */
    struct LaneRows
    {
        const float* in[maxLanes];
        float* out[maxLanes];
        bool copied = false;

        LaneRows (const LaneMap& map, float* const* left, float* const* right, int len, Rows& rows) noexcept
            : copied (len % width != 0)
        {
            for (int lane = 0; lane < map.groups * width; ++lane)
            {
                float* voice = map.used (lane) ? (map.channel (lane) == 0 ? left : right)[map.voice (lane)] : nullptr;
                float* row = rows.x[lane];
                out[lane] = voice != nullptr && ! copied ? voice : row;
                in[lane] = voice == nullptr ? silentRow : out[lane];
                if (voice != nullptr && copied)
                {
                    std::copy_n (voice, len, row);
                    std::fill (row + len, row + maxSamples, 0.0f);
                }
            }
        }
    };

    /** The voices' samples into lanes. */
    void gather (const Kernels& k, const LaneMap& map, const LaneRows& lanes, int len, LaneBlock& block) noexcept
    {
        k.toLanes (lanes.in, block, map.groups, len);
    }

    /** The lanes back into the voices' samples. */
    void scatter (const Kernels& k, const LaneMap& map, const LaneBlock& block, int len, const LaneRows& lanes, const Rows& rows,
                  float* const* left, float* const* right) noexcept
    {
        k.fromLanes (block, lanes.out, map.groups, len);
        if (! lanes.copied)
            return;
        for (int lane = 0; lane < map.groups * width; ++lane)
            if (map.used (lane))
                std::copy_n (rows.x[lane], len, (map.channel (lane) == 0 ? left : right)[map.voice (lane)]);
    }

    /** One filter per voice, all of one type: through the lanes when the type has them. */
    void runGroup (const Kernels& k, FilterType type, Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
    {
        if (type == FilterType::off)
            return;
        if (! laned (k, type))
        {
            for (int i = 0; i < count; ++i)
                filters[i]->process (left[i], right[i], len);
            return;
        }
        const LaneMap map (count);
        Rows rows;
        const LaneRows lanes (map, left, right, len, rows);
        LaneBlock block;
        gather (k, map, lanes, len, block);
        runType (k, type, Move::alone, filters, map, block, len);
        scatter (k, map, block, len, lanes, rows, left, right);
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
    process (activeKernels(), filters, count, left, right, len);
}

void processPair (Filter* const* first, Filter* const* second, int count, FilterRouting routing,
                  float* const* left, float* const* right, float* const* left2, float* const* right2, int len) noexcept
{
    processPair (activeKernels(), first, second, count, routing, left, right, left2, right2, len);
}

void process (const Kernels& k, Filter* const* filters, int count, float* const* left, float* const* right, int len) noexcept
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
        runGroup (k, type, groupFilters, n, groupLeft, groupRight, len);
    }
}

void processPair (const Kernels& k, Filter* const* first, Filter* const* second, int count, FilterRouting routing,
                  float* const* left, float* const* right, float* const* left2, float* const* right2, int len) noexcept
{
    count = std::min (count, maxVoices);
    len = std::min (len, maxSamples);
    if (count <= 0 || len <= 0)
        return;

    // The common case: each filter one type (or off) in every voice. Where the build runs either
    // type in lanes, the signal enters them once and leaves once, whatever the routing, and the
    // other filter rides along when it has lanes: with the move paid, its lanes beat running it
    // per voice in every build (a pair with "KAM" runs the comb per voice, below).
    FilterType type1, type2;
    const bool uniform = commonType (first, count, type1) && commonType (second, count, type2);
    const auto fits = [&k] (FilterType type) { return type == FilterType::off || laned (k, type, Move::ridingAlong); };
    if (uniform && (laned (k, type1) || laned (k, type2)) && fits (type1) && fits (type2))
    {
        const auto move = Move::ridingAlong;
        const LaneMap map (count);
        Rows rows;
        const LaneRows lanes (map, left, right, len, rows);
        LaneBlock block;
        gather (k, map, lanes, len, block);
        if (routing == FilterRouting::series)
        {
            runType (k, type1, move, first, map, block, len);
            runType (k, type2, move, second, map, block, len);
        }
        else
        {
            LaneBlock dry = block; // filter 2 hears the dry signal; the outputs are averaged
            runType (k, type1, move, first, map, block, len);
            runType (k, type2, move, second, map, dry, len);
            for (int s = 0; s < len; ++s)
                for (int lane = 0; lane < map.groups * width; ++lane)
                    block.x[s][lane] = filterSteps::parallelMix (block.x[s][lane], dry.x[s][lane]);
        }
        scatter (k, map, block, len, lanes, rows, left, right);
        return;
    }

    if (routing == FilterRouting::series)
    {
        process (k, first, count, left, right, len);
        process (k, second, count, left, right, len);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        std::copy_n (left[i], len, left2[i]);
        std::copy_n (right[i], len, right2[i]);
    }
    process (k, first, count, left, right, len);
    process (k, second, count, left2, right2, len);
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < len; ++s)
        {
            left[i][s] = filterSteps::parallelMix (left[i][s], left2[i][s]);
            right[i][s] = filterSteps::parallelMix (right[i][s], right2[i][s]);
        }
}
} // namespace vn::filterLanes
