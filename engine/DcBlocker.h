#pragma once

#include "DspMath.h"

#include <cmath>

namespace vn::fx
{
/** Takes DC and sub-audio drift off the voices' sum before the effects: a second-order
    Butterworth high-pass per channel, as a topology-preserving state-variable section (exact at
    corners this far below the rate). At 7 Hz it passes 20 Hz within 0.07 dB; a first-order
    corner would have to sit at 3 Hz for that, and its slow exponential tail would then carry
    each change of an offset on for a tenth of a second, where the second-order step response
    swings back and sums to nothing. */
struct DcBlocker
{
    static constexpr float cornerHz = 7.0f;

    float g = 0.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
    float state1[2] = {}, state2[2] = {}; // per channel

    /** Sets the coefficients for the rate and clears the state; a corner of 0 Hz passes everything. */
    void prepare (float sampleRate, float corner = cornerHz) noexcept
    {
        g = std::tan (vn::dsp::pi * corner / sampleRate);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        reset();
    }

    void reset() noexcept
    {
        state1[0] = state1[1] = 0.0f;
        state2[0] = state2[1] = 0.0f;
    }

    /** Works on L and R in place. */
    void process (float* L, float* R, int n) noexcept
    {
        processChannel (L, n, state1[0], state2[0]);
        processChannel (R, n, state1[1], state2[1]);
    }

    /** Below this (-180 dBFS) a state is taken as settled and set to zero. The tail after the
        last voice would otherwise take seconds to fall to the denormal floor, and what the next
        note meets would hang on how many samples the host ran in between. */
    static constexpr float settledLevel = 1.0e-9f;

private:
    static constexpr float k = 1.41421356f; // 1 / Q, Butterworth

    void processChannel (float* x, int n, float& ic1, float& ic2) const noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float v3 = x[i] - ic2;
            const float v1 = a1 * ic1 + a2 * v3;
            const float v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;
            x[i] = x[i] - k * v1 - v2;
        }
        if (std::abs (ic1) < settledLevel && std::abs (ic2) < settledLevel)
            ic1 = ic2 = 0.0f;
    }
};
} // namespace vn::fx
