#pragma once

#include "core/Params.h"
#include "engine/DspMath.h"
#include "engine/FxStaleLines.h"
#include "engine/Ring.h"

namespace vn::fx
{
/** Eight-line feedback reverb behind a 12 ms predelay: the lines are mixed by a Householder
    reflection, damped and fed back; even lines feed the left output, odd lines the right. Keeps
    running until its mix is down and its output has been silent for two seconds. */
struct Reverb
{
    static constexpr int numLines = 8;

    Ring line[numLines];
    Ring predelay;
    float damp[numLines] = {}; // state of each line's damping low-pass
    int tail = 0;              // samples the reverb keeps running after it has fallen silent
    float sampleRate = 48000.0f;
    bool empty = true;         // lines, predelay and damping hold only zeros: nothing since prepare or clear

    /** Sizes the lines for the rate and clears them. Allocates: not for the audio thread. */
    void prepare (float sampleRate);

    /** Empties the lines and the predelay; the damping states and the tail run on. */
    void reset() noexcept;

    /** Per chunk: line lengths, feedback and damping from size and damping, and the mix (0..1,
        modulation included), which ramps through the samples processed until the next set. */
    void set (const Params& p, dsp::Ramp mix) noexcept;

    /** Works on L and R in place. */
    void process (float* L, float* R, int n) noexcept;

    /** Zeroes the stale values (FxStaleLines.h) that the next n samples of process() read. */
    void clearStaleReads (StaleLines& stale, int n) const noexcept;

    /** True while the mix set last is up or the tail runs: process() would work. */
    bool running() const noexcept;

    /** True when the damping states are below `level` (the lines are the chain's to look at). */
    bool statesQuieterThan (float level) const noexcept;

    /** Sets the damping to zero and counts the reverb empty: its lines and predelay are the
        chain's to zero; the write positions and the tail run on. */
    void clearStates() noexcept;

    /** What process() does to an empty reverb fed silence: the write positions and the tail move on. */
    void skip (int n) noexcept;

private:
    int tailLength() const noexcept { return (int) sampleRate * 2; }
    float predelayTime() const noexcept { return 0.012f * sampleRate; }

    dsp::Ramp mix;
    float length[numLines] = {}; // samples
    float feedback = 0.0f;
    float dampCoef = 0.0f;
};
} // namespace vn::fx
