#pragma once

#include "core/Params.h"
#include "engine/Ring.h"
#include "engine/Svf.h"

namespace vn
{
/** The global effect chain at the host rate: chorus, delay, reverb, width, master, limiter. */
struct FxChain
{
    /** Sizes the rings and sets the coefficients for the host rate. Not for the audio thread. */
    void prepare (float sampleRate);

    /** One chunk: reads inL/inR, writes outL and (when not null) outR; returns the chunk's output peak.
        `sums` are the 27 effect-mix sums of the global matrix (24 chorus, 25 delay, 26 reverb). */
    float process (const Params& p, const float* sums, double bpm,
                   const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    float sampleRate = 48000.0f;
};
} // namespace vn
