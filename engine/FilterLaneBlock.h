#pragma once

#include "engine/Filter.h"
#include "engine/FilterLanes.h"

// What the laned voice filters pass between the portable code that groups the voices
// (FilterLanes.cpp) and the loops built once per instruction set (FilterLaneLoops.h).
namespace vn::filterLanes
{
constexpr int width = 8; // lanes per vector
constexpr int maxLanes = 2 * maxVoices; // every voice's left channel, then every right one (LaneMap)
constexpr int maxGroups = maxLanes / width;

/** One sub-block of every lane, sample by sample: x[s][lane]. */
struct LaneBlock
{
    alignas (32) float x[maxSamples][maxLanes];
};

/** The same lane by lane: x[lane][s]. */
struct Rows
{
    alignas (32) float x[maxLanes][maxSamples];
};

/** Which voice and channel a lane carries: every voice's left channel, then every right one
    straight after them, in as few groups as hold both; lanes past them carry silence. Packed so,
    twelve voices fill three groups rather than four. */
struct LaneMap
{
    int count, groups;

    explicit LaneMap (int voices) noexcept : count (voices), groups ((2 * voices + width - 1) / width) {}
    int voice (int lane) const noexcept { return lane < count ? lane : lane - count; }
    int channel (int lane) const noexcept { return lane < count ? 0 : 1; }
    bool used (int lane) const noexcept { return lane < 2 * count; }
};

/** One build of the laned loops. */
struct Kernels
{
    /** Rows to lanes and back, in 8 x 8 tiles of the groups in use: rows[lane] holds the lane's
        samples, len rounded up to whole tiles. */
    void (*toLanes) (const float* const* rows, LaneBlock& block, int groups, int len) noexcept;
    void (*fromLanes) (const LaneBlock& block, float* const* rows, int groups, int len) noexcept;

    /** One filter per voice, all of one type, over the lanes already in the block: states and
        coefficients in, the sub-block through, states out. */
    using Run = void (*) (Filter* const* filters, const LaneMap& map, LaneBlock& block, int len) noexcept;

    /** The types this build moves into lanes for; null for a type that runs per voice (where
        moving the samples into lanes and back costs more than the lanes save, and "KAM", "AV"). */
    Run run[numFilterTypes];

    /** Every type's loop, null only for "KAM" and "AV": the second filter of a voice rides along
        in lanes the first has moved the samples into; benchmarks weigh the choice against it. */
    Run lanes[numFilterTypes];
};
} // namespace vn::filterLanes
