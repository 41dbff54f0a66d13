#pragma once

#include "engine/Ring.h"
#include "engine/Svf.h"

#include <cstdint>

namespace vn
{
/** One stereo multi-mode voice filter. Coefficients are set once per control sub-block. */
struct Filter
{
    qs::Svf svf[10];
    Ring comb[2];
    float combDamp[2] = {};
    float combDelay = 100.0f;
    float combFeedback = 0.5f;
    float ladder[2][4] = {};
    float ladderG = 0.5f;
    float ladderK = 0.0f;
    int32_t type = 0;
    float sampleRate = 96000.0f;

    /** Sizes the comb rings for the rate and clears every state. Not for the audio thread. */
    void prepare (float rate);

    /** Coefficients for one control sub-block; a type change resets the states. */
    void set (int newType, float cutoff, float res) noexcept;

    /** One sample of one channel. */
    float tick (int channel, float x) noexcept;

    /** n samples of both channels in place (the type's branch taken once, outside the loop). */
    void process (float* left, float* right, int n) noexcept;

    /** Clears the states (and the comb storage that was written). */
    void reset() noexcept;
};

/** Filter 1 and 2 in series (routing 0) or parallel (any other), n samples in place. */
void processFilterPair (Filter& f1, Filter& f2, int routing, float* left, float* right, int n) noexcept;

/** Drive after the filters: shape 0..4 at amount 0..1, n samples in place. */
void processDrive (int type, float amount, float* left, float* right, int n) noexcept;
} // namespace vn
