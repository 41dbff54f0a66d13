#pragma once

#include "core/Params.h"
#include "engine/DspMath.h"
#include "engine/FxStaleLines.h"
#include "engine/Ring.h"
#include "engine/Svf.h"

#include <limits>

namespace vn::fx
{
/** The tape colour in the delay's feedback: a 3 kHz emphasis into a soft saturation, then a 3 kHz
    de-emphasis and a touch of 15 kHz head loss. Its small-signal gain is about 1.75 / 1.36, so the
    delay runs away near the top of its feedback knob, as tape does. */
struct TapeStage
{
    struct Pole
    {
        float state = 0.0f;
        float coef = 0.0f;
    };

    Pole emphasis, deEmphasis, headLoss; // 3 kHz, 3 kHz, 15 kHz

    /** Sets the pole coefficients for the rate; the states run on. */
    void prepare (float sampleRate) noexcept;

    float process (float x) noexcept;

    bool quieterThan (float level) const noexcept;
    bool isClear() const noexcept;
    void clear() noexcept;
};

/** Tempo-synced stereo delay with a tone low-pass, a 120 Hz low cut and the tape stage in its
    feedback; plain or ping-pong. The mix scales only what enters the lines, so the echoes ring out
    with their own feedback after it is turned down; the delay stops once its mix is down and its
    output has been silent for the tail length. */
struct TapeDelay
{
    Ring ring[2]; // left, right
    qs::Svf tone[2];
    qs::Svf lowCut[2];
    TapeStage tape[2];
    int tail = 0; // samples the delay keeps running after it has fallen silent
    float sampleRate = 48000.0f;
    bool empty = true; // lines, filters and tape hold only zeros: nothing since prepare or clear

    /** Sizes the lines for the rate (3 s longest delay with room to spare), clears lines and
        filters and sets the tape coefficients. Allocates: not for the audio thread. */
    void prepare (float sampleRate);

    /** Empties the lines and the tone and low-cut filters; the tape poles and the tail run on. */
    void reset() noexcept;

    /** Per chunk: the delay time at the tempo, feedback, the mix (0..1, modulation included;
        it ramps through the samples processed until the next set) and the tone filters when
        "dl_ton" moved. */
    void set (const Params& p, dsp::Ramp mix, double bpm) noexcept;

    /** Works on L and R in place. */
    void process (float* L, float* R, int n) noexcept;

    /** Zeroes the stale values (FxStaleLines.h) that the next n samples of process() read. */
    void clearStaleReads (StaleLines& stale, int n) const noexcept;

    /** True while the mix set last is up or the tail runs: process() would work. */
    bool running() const noexcept;

    /** True when everything the filters and tape hold is below `level` (the lines are the chain's to look at). */
    bool statesQuieterThan (float level) const noexcept;

    /** Sets filters and tape to zero and counts the delay empty: its lines are the chain's to
        zero; the write positions and the tail run on. */
    void clearStates() noexcept;

    /** What process() does to an empty delay fed silence: the write positions and the tail move on. */
    void skip (int n) noexcept;

    /** The delay time in samples for a "dl_tid" choice at a tempo. */
    static float delaySamples (int dlTid, double bpm, float sampleRate) noexcept;

    /** Samples the delay keeps running once its output and mix have fallen silent: at least a
        second, and always long enough to play out everything the ring still holds. */
    static int delayTailLength (float delayTime, float sampleRate) noexcept;

private:
    dsp::Ramp mix;
    float time = 0.0f; // samples
    float feedback = 0.0f; // "dl_aterk", 0..0.95
    bool pingPong = false;
    int tailReset = 0;
    float toneKnob = std::numeric_limits<float>::quiet_NaN(); // the "dl_ton" the tone filters are set for
    int timeChoice = 0;                                        // the "dl_tid" and tempo time and tailReset are for
    double timeBpm = std::numeric_limits<double>::quiet_NaN();
};
} // namespace vn::fx
