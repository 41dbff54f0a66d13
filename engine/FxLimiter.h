#pragma once

namespace vn::fx
{
/** Stereo look-ahead peak limiter with a ceiling of -0.3 dBFS: the gain follows the held peak of
    what enters a 64-sample buffer, so it is already down when that peak leaves it. Delays the
    output by 64 samples (the latency the plug-in reports). */
struct Limiter
{
    static constexpr int lookAhead = 64;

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

    /** Sets the coefficients for the rate and clears the limiter. */
    void prepare (float sampleRate) noexcept;

    /** Empties the look-ahead, drops the held peak and opens the gain. */
    void reset() noexcept;

    /** Works on L and R in place: each output sample is the input of 64 samples earlier, limited. */
    void process (float* L, float* R, int n) noexcept;
};
} // namespace vn::fx
