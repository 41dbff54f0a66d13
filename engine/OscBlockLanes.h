#pragma once

#include "engine/OscBlock.h"

#include <cstdint>

// What the chamber's vector builds share: each oscillator's phase law, the table positions they
// compute first, and the loops of each width (OscLanesAvx2.cpp, OscLanesAvx512.cpp, each compiled
// for its own instruction set alone, so no wider instruction reaches the narrower build).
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

/** Eight lanes, AVX2. */
namespace avx2
{
    /** As osc::chamber for the oscillators osc, their phase laws already taken from the chamber,
        over the piece that begins `done` samples into the cell. */
    void chamber (const Chamber& c, const Osc* osc, int done, const float* pm, int len,
                  float* outL, float* outR, float* sum) noexcept;

    /** The reads of both frames (c.frame0, c.frame1), mixed by c.frameMix, summed into outL,
        outR and, unless null, sum: eight lanes in either build, the sixteen-lane loop measured
        no quicker here. */
    void readFrames (const Chamber& c, const Osc* osc, const Positions& p, int len,
                     float* outL, float* outR, float* sum) noexcept;

    void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
} // namespace avx2

/** Sixteen lanes, AVX-512; call only where the processor runs it. */
namespace avx512
{
    void chamber (const Chamber& c, const Osc* osc, int done, const float* pm, int len,
                  float* outL, float* outR, float* sum) noexcept;

    void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;

    /** The hub's sine over len samples, as wide::hubWaveAvx512. */
    void hubWave (double start, double step, int done, int len, float* out) noexcept;
} // namespace avx512
} // namespace vn::osc::wide::lanes
