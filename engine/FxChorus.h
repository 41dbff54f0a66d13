#pragma once

#include "core/Params.h"
#include "engine/DspMath.h"
#include "engine/FxStaleLines.h"
#include "engine/Ring.h"

namespace vn::fx
{
/** Stereo chorus: each side reads its own line 12 ms back, swept by a sine (left) and cosine
    (right) of up to 6 ms. At full mix it gives 0.75 × (dry + delayed), never the delayed signal
    alone. Stops at once when its mix falls to 0.001 or below. */
struct Chorus
{
    Ring ring[2]; // left, right
    float phase = 0.0f; // sweep phase, 0 to 1
    float sampleRate = 48000.0f;
    bool empty = true; // the lines hold only zeros: nothing since prepare, reset or clear

    /** Sizes the lines for the rate and clears them. Allocates: not for the audio thread. */
    void prepare (float sampleRate);

    /** Empties the lines and restarts the sweep. */
    void reset() noexcept;

    /** Per chunk: rate, depth and the mix (0..1, modulation included), which ramps through the
        samples processed until the next set. */
    void set (const Params& p, dsp::Ramp mix) noexcept;

    bool isOn() const noexcept;

    /** Works on L and R in place. */
    void process (float* L, float* R, int n) noexcept;

    /** Zeroes the stale values (FxStaleLines.h) that the next n samples of process() read. */
    void clearStaleReads (StaleLines& stale, int n) const noexcept;

    /** What process() does to empty lines fed silence: the sweep and the write positions move on. */
    void skip (int n) noexcept;

private:
    float step = 0.0f, base = 0.0f, depth = 0.0f;
    dsp::Ramp mix;
};
} // namespace vn::fx
