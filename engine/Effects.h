#pragma once

#include "core/Params.h"
#include "engine/Ring.h"
#include "engine/Svf.h"

namespace vn
{
/** The global effect chain at the host rate: chorus, tempo-synced delay with a tape stage in its
    feedback, eight-line reverb, width, master gain and a 64-sample look-ahead limiter. One per engine;
    plain state, no allocation after prepare(). */
struct FxChain
{
    /** One-pole low-pass of the tape stage. */
    struct TapePole
    {
        float state = 0.0f;
        float coef = 0.0f;
    };

    static constexpr int lookAhead = 64;

    Ring chorusRing[2];
    Ring delayRing[2];
    Ring reverbLine[8];
    Ring predelay;
    float chorusPhase = 0.0f;
    float reverbDamp[8] = {};
    qs::Svf delayTone[2];
    qs::Svf delayLowCut[2];
    TapePole tape[6]; // left 3 kHz, 3 kHz, 15 kHz, then right 3 kHz, 3 kHz, 15 kHz
    int delayTail = 0;
    int reverbTail = 0;
    float limBufL[lookAhead] = {};
    float limBufR[lookAhead] = {};
    int limIndex = 0;
    int holdCount = 0;
    float limGain = 1.0f;
    float releaseCoef = 0.0f;
    float attackCoef = 0.0f;
    float ceiling = 0.0f;
    float heldPeak = 0.0f;
    float peakDecay = 0.0f;

    float sampleRate = 48000.0f;

    /** Sizes the rings and sets the coefficients for the host rate. Allocates: not for the audio thread. */
    void prepare (float sampleRate);

    /** One chunk: reads inL/inR, writes outL and (when not null) outR; returns the chunk's output peak.
        `sums` are the 27 effect-mix sums of the global matrix (24 chorus, 25 delay, 26 reverb); null
        counts as all zero. The outputs may alias the inputs. */
    float process (const Params& p, const float* sums, double bpm,
                   const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** The delay time in samples for a "dl_tid" choice at a tempo. */
    static float delaySamples (int dlTid, double bpm, float sampleRate) noexcept;

    /** Samples the delay keeps running once its output and mix have fallen silent: at least a
        second, and always long enough to play out everything the ring still holds. */
    static int delayTailLength (float delayTime, float sampleRate) noexcept;

private:
    struct ChunkSetup
    {
        float chorusMix, delayMix, reverbMix;
        float delayTime;
        int delayTailReset;
        float reverbLen[8];
        float reverbFeedback, reverbDampCoef;
    };

    void chorus (const Params& p, const ChunkSetup& s, float* L, float* R, int n) noexcept;
    void delay (const Params& p, const ChunkSetup& s, float* L, float* R, int n) noexcept;
    void reverb (const ChunkSetup& s, float* L, float* R, int n) noexcept;
    float tapeStage (TapePole* poles, float x) noexcept;
};
} // namespace vn
