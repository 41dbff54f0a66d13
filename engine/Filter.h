#pragma once

#include "engine/LaneValue.h"
#include "engine/Ring.h"
#include "engine/Svf.h"
#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterRouting.h"
#include "engine/choices/FilterType.h"

#include <cmath>
#include <cstdint>

namespace vn
{
/** Soft saturator shared by the ladder and the drive: u (27 + u^2) / (27 + 9 u^2) inside
    +-4.5, held at its value there (+-1.0161290) outside, so it is continuous and bounded.
    Clamping first gives exactly that constant and keeps the curve branch-free. Over a float or
    lane by lane (LaneValue.h). */
template <typename T>
[[gnu::always_inline]] inline T saturate (T u) noexcept
{
    const T lo = lanes::splat<T> (-4.5f), hi = lanes::splat<T> (4.5f);
    u = u < lo ? lo : u;
    u = u > hi ? hi : u;
    const T u2 = u * u;
    return u * (27.0f + u2) / (27.0f + 9.0f * u2);
}

/** Cutoff in Hz of a cutoff knob position (0..1): 20 Hz to 20 kHz, three decades. */
inline float cutoffKnobHz (float knob) noexcept { return 20.0f * std::pow (1000.0f, knob); }

/** One stereo multi-mode voice filter. Coefficients are set once per control sub-block. */
struct Filter
{
    qs::Svf svf[10]; // 0/1 stage 1 L/R, 2/3 stage 2 L/R, 4..6 formants L, 7..9 formants R
    Ring comb[2];
    float combDamp[2] = {};
    float combDelay = 100.0f;
    float combFeedback = 0.5f;
    float ladder[2][4] = {};
    float ladderG = 0.5f;
    float ladderK = 0.0f;
    FilterType type = FilterType::off;
    float sampleRate = 96000.0f;

    /** Samples written into each comb ring since it was last cleared (at most its length), so
        reset() zeroes only those and not the whole ring on every voice start or type change. */
    uint32_t combWritten[2] = {};

    /** Sizes the comb rings for the rate and clears every state. Not for the audio thread. */
    void prepare (float rate);

    /** Coefficients for one control sub-block; a type change resets the states. */
    void set (FilterType newType, float cutoff, float res) noexcept;

    /** One sample of one channel. */
    float tick (int channel, float x) noexcept;

    /** n samples of both channels in place (the type's branch taken once, outside the loop);
        the same output as tick per sample and channel. */
    void process (float* left, float* right, int n) noexcept;

    /** Clears the states and the comb storage that was written; type, rate, coefficients and
        the comb write positions stay. */
    void reset() noexcept;
};

/** Filter 1 and 2 in series or parallel (outputs averaged), n samples in place. */
void processFilterPair (Filter& f1, Filter& f2, FilterRouting routing, float* left, float* right, int n) noexcept;

/** Drive after the filters at amount 0..1, n samples in place. An amount of 0.0001 or less, or
    the shape off, passes the signal. */
void processDrive (DriveShape shape, float amount, float* left, float* right, int n) noexcept;
} // namespace vn
