#pragma once

#include "engine/DcBlocker.h"

namespace vn::fx
{
/** Stereo look-ahead peak limiter with a ceiling of -0.3 dBFS: the gain follows the held peak of
    what enters a 64-sample buffer, so it is already down when that peak leaves it. Delays the
    output by 64 samples (the latency the plug-in reports).

    With its 4 ms peak decay the gain rises and falls within a cycle of a low note, so on a wave
    taller on one side than the other the part it takes off is not balanced: that part is passed
    through a DC blocker before it is taken off, and the limiter adds no offset of its own. The gain
    makes room for the offset that this puts back, as it stood at the end of the last piece. The
    offset moves within a piece by up to about half its size, so on a loud, nearly even wave a
    peak can still pass the ceiling by a few hundredths of a dB; the clamp at the ceiling, the
    last step, takes those. Below the ceiling the gain is 1, the part taken
    off is 0 and the output is the input, bit for bit. */
struct Limiter
{
    static constexpr int lookAhead = 64;
    static constexpr float dcTrimHz = 2.0f; // far enough below a low note not to turn the gain's work

    float bufL[lookAhead] = {};
    float bufR[lookAhead] = {};
    int index = 0;
    int holdCount = 0;
    float gain = 1.0f;
    float heldPeak = 0.0f;
    float releaseCoef = 0.0f; // 80 ms
    float attackCoef = 0.0f;  // 0.4 ms
    float peakDecay = 0.0f;   // 4 ms
    float ceiling = 0.0f;
    ButterworthHighPass<4> reductionDc; // on what the gain takes off
    float trimOffset = 0.0f; // the largest offset the trim put back at the end of the last piece
    int trimClearIn = 0;     // samples until the trim is cleared; 0 when none is due

    /** Sets the coefficients for the rate and clears the limiter. */
    void prepare (float sampleRate) noexcept;

    /** Empties the look-ahead, drops the held peak, opens the gain and clears the DC trim. */
    void reset() noexcept;

    /** Clears the DC trim once what is in the look-ahead now has left it: for a sound that has
        been cut off, whose share the trim would otherwise put out as a slow swing of its own for
        about a second. Until then the trim works on that sound's last samples as before. */
    void clearTrimWhenDrained() noexcept;

    /** Works on L and R in place: each output sample is the input of 64 samples earlier, limited. */
    void process (float* L, float* R, int n) noexcept;

    /** True when the look-ahead, the held peak and the trim hold less than `level` and the gain
        has come to rest (silence would move it no further). */
    bool quieterThan (float level) const noexcept;

    /** Sets the look-ahead, the held peak and the trim to what silence leaves them at; the gain
        and the index stay. */
    void clear() noexcept;

    /** What process() does to a cleared limiter fed silence: the index and the trim's clearing move
        on; the output is zero. */
    void skip (int n) noexcept;

private:
    void clearTrim() noexcept;
    void processPiece (float* L, float* R, int n) noexcept; // up to where the index wraps
};
} // namespace vn::fx
