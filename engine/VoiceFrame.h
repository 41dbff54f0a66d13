#pragma once

#include "core/Params.h"
#include "engine/OscBlock.h"
#include "engine/Voice.h"

#include <cmath>
#include <limits>

// The render frame of the sounding voices, per 32-sample control sub-block:
//   1. set-up    per voice: modulation, pitches, chambers, hub, filter coefficients, drive, pan, gain
//   2. sources   per voice: hub wave, chamber B, chamber A, noise -> the voice's dry stereo signal
//   3. filters   across voices: the filters of all voices side by side in vector lanes
//   4. drive, amplitude envelope and output   per voice, added into the chunk in voice order
// Each voice sees the same operations in the same order as when it is rendered alone, so the
// output does not depend on how many voices share the frame.
namespace vn
{
/** The last argument of a costly pure function and its value: the call repeats only when the
    argument moved (most control values hold still for many sub-blocks). */
struct Remembered
{
    float argument = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;

    template <typename Function>
    float operator() (float x, Function f) noexcept
    {
        if (! (x == argument))
        {
            argument = x;
            value = f (x);
        }
        return value;
    }
};

/** One chamber of one voice: its set-up for the sub-block and what it keeps from the previous
    ones of the same chunk. */
struct ChamberState
{
    osc::Chamber block;
    bool audible = false;
    float tunedPitch = -1.0e30f, tunedDetune = -1.0f, highest = 0.0f; // tuning of block.inc
    float setUpLevel = -1.0f, setUpPosition = -1.0f, setUpWarp = -1.0f; // inputs of the rest

    // The two frames blended into one guarded cycle, kept for the sub-blocks of this chunk
    // that read the same frames at the same mix.
    alignas (32) float cycle[2048 + 1];
    const float* cycleFrame0 = nullptr;
    const float* cycleFrame1 = nullptr;
    float cycleMix = 0.0f;
    const float* lastFrame0 = nullptr;
    const float* lastFrame1 = nullptr;
    float lastMix = -1.0f;

    /** Forgets everything kept: the start of a chunk. */
    void begin() noexcept;

    /** Reads from the blended cycle when it is ready or worth making: when the frames held
        still since the last sub-block (it will be reused) or when blending costs less than
        the second frame's reads would in this sub-block. */
    void chooseCycle (int len) noexcept;
};

/** Sets one voice filter up for a sub-block. The coefficients follow only from type, cutoff and
    resonance, so a sub-block that repeats all three keeps the previous ones. */
struct FilterSetUp
{
    float octaves = std::numeric_limits<float>::quiet_NaN(), res = 0.0f;
    int type = -1;
};

/** One voice's place in the frame. */
struct VoiceWork
{
    Voice* voice = nullptr;
    bool sounding = false;

    ChamberState a, b;
    FilterSetUp filterSetUp[2];

    // Values of pure functions, kept across chunks.
    Remembered panLeft, panRight, hubRatio, hubPitchHz;

    // This sub-block's working values.
    float drive = 0.0f, gain = 0.0f, panL = 0.0f, panR = 0.0f;
    alignas (32) float left[osc::subBlock];
    alignas (32) float right[osc::subBlock];
    alignas (32) float left2[osc::subBlock];  // filter 2's input when the filters run in parallel
    alignas (32) float right2[osc::subBlock];
    alignas (32) float amp[osc::subBlock];
};

/** The work of every voice the engine can sound at once, built once by Synth::prepare. */
struct VoiceFrame
{
    VoiceWork work[numVoices];

    /** False runs each voice's two filters alone through Filter::process instead of across
        voices: the same output, kept to measure and to test the lanes against. */
    bool laneFilters = true;

    Remembered noiseColour; // the noise colour coefficient of the last "brusfarg"
    float noiseColourRate = 0.0f;
};
} // namespace vn
