#pragma once

#include "engine/Filter.h"
#include "engine/ModRouting.h"

#include <cstdint>

namespace vn
{
/** Envelope states. */
struct envState
{
    enum : int32_t
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };
};

/** One envelope: amplitude, envelope 2 or envelope 3 of a voice. */
struct Env
{
    int32_t state = envState::idle;
    float level = 0.0f;
    float sampleRate = 96000.0f; // the oversampled rate the envelope's time runs at
};

constexpr int numVoices = 16;
constexpr int maxUnison = 7;

/** One voice of the engine. Only the audio thread touches it (and prepareToPlay). */
struct Voice
{
    int32_t note = -1;          // -1 while idle
    float velocity = 0.0f;      // 0..1
    float random = 0.0f;        // per-note random value in [-1, 1), source "SLUMP"
    bool gate = false;          // key down
    bool sustained = false;     // key up but held by the sustain pedal
    uint64_t age = 0;           // note counter at the last start: smaller is older
    float pitch = 60.0f;        // current pitch in semitones (fractional while gliding)
    float target = 60.0f;       // glide target: the note number
    Env amp, env2, env3;
    float lfoPhase[2] = {};
    float lfoValue[2] = {};
    float lfoPrev[2] = {};
    uint32_t lfoRng[2] = { 1, 2 };
    double phaseA[maxUnison] = {};
    double phaseB[maxUnison] = {};
    double hubPhase = 0.0;
    Filter filter[2];
    float noiseColourState = 0.0f;
    float noiseColourCoef = 0.0f;
    float noiseLowState = 0.0f;
    float noiseLowCoef = 0.0f;
    uint32_t noiseRng = 0x4BB6649Du;
    float lastB = 0.0f;                        // chamber B's mean output of the previous sample
    float prevDst[numModDestinations] = {};    // destination sums of the latest control sub-block
};
} // namespace vn
