#pragma once

#include "engine/OscBlock.h"

#include <cstdint>

// What the chamber's vector builds share: each oscillator's phase law and the table positions they
// compute first (the loops of each width are in OscLanesAvx2.cpp and OscLanesAvx512.cpp, each
// compiled for its own instruction set alone, so no wider instruction reaches the narrower build).
namespace vn::osc::wide::lanes
{
/** One oscillator's phase law over its cell: start + (m + 1) x step at cell sample m. */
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

/** Eight lanes, AVX2: the two frames' reads, which both builds use. */
namespace avx2
{
    /** The reads of both frames (c.frame0, c.frame1), mixed by c.frameMix, summed into outL,
        outR and, unless null, sum: eight lanes in either build, the sixteen-lane loop measured
        no quicker here. */
    void readFrames (const Chamber& c, const Osc* osc, const Positions& p, int len,
                     float* outL, float* outR, float* sum) noexcept;
} // namespace avx2
} // namespace vn::osc::wide::lanes
