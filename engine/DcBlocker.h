#pragma once

#include "DspMath.h"
#include "Svf.h"

#include <cmath>
#include <cstddef>

namespace vn::fx
{
/** A Butterworth high-pass of order 2 or 4 on a stereo signal: topology-preserving
    state-variable sections, exact at corners this far below the rate. */
template <int Order>
struct ButterworthHighPass
{
    static_assert (Order == 2 || Order == 4, "one or two sections");

    /** Sets the coefficients for the rate and clears the state; a corner of 0 Hz passes everything. */
    void prepare (float sampleRate, float corner) noexcept
    {
        const float g = std::tan (vn::dsp::pi * corner / sampleRate);
        for (size_t s = 0; s < numSections; ++s)
            section[s].set (g, damping (s));
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : section)
            s.clear();
    }

    /** Works on L and R in place, then settles. */
    void process (float* L, float* R, int n) noexcept
    {
        filter (L, R, n);
        settle();
    }

    /** Works on L and R in place without settling: for a caller that settles at fixed points of
        its own, so that where a host block ends changes nothing. */
    void filter (float* L, float* R, int n) noexcept
    {
        for (auto& s : section)
        {
            s.processChannel (L, n, s.state1[0], s.state2[0]);
            s.processChannel (R, n, s.state1[1], s.state2[1]);
        }
    }

    /** True when every state is zero: silence in then gives silence out. */
    bool isClear() const noexcept
    {
        for (const auto& s : section)
            for (int c = 0; c < 2; ++c)
                if (s.state1[c] != 0.0f || s.state2[c] != 0.0f)
                    return false;
        return true;
    }

    /** True when every state is below `level` in magnitude. */
    bool quieterThan (float level) const noexcept
    {
        for (const auto& s : section)
            for (int c = 0; c < 2; ++c)
                if (! (std::abs (s.state1[c]) < level && std::abs (s.state2[c]) < level))
                    return false;
        return true;
    }

    /** Sets each state that has fallen below settledLevel to zero. */
    void settle() noexcept
    {
        for (auto& s : section)
            for (int c = 0; c < 2; ++c)
                if (std::abs (s.state1[c]) < settledLevel && std::abs (s.state2[c]) < settledLevel)
                    s.state1[c] = s.state2[c] = 0.0f;
    }

    /** Below this (-180 dBFS) a state is taken as settled and set to zero. The tail after the
        last voice would otherwise take seconds to fall to the denormal floor, and what the next
        note meets would hang on how many samples the host ran in between. */
    static constexpr float settledLevel = 1.0e-9f;

private:
    static constexpr size_t numSections = Order / 2;

    /** 1 / Q of section s: sqrt 2 for the second order; 2 cos(pi / 8) and 2 cos(3 pi / 8) for the fourth. */
    static constexpr float damping (size_t s) noexcept
    {
        if constexpr (Order == 2)
            return 1.41421356f;
        else
            return s == 0 ? 1.84775907f : 0.76536686f;
    }

    struct Section
    {
        float k = 0.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f;
        float state1[2] = {}, state2[2] = {}; // per channel

        void set (float g, float damp) noexcept
        {
            k = damp;
            qs::svfCoefficients (g, k, a1, a2, a3);
        }

        void clear() noexcept
        {
            state1[0] = state1[1] = 0.0f;
            state2[0] = state2[1] = 0.0f;
        }

        void processChannel (float* x, int n, float& ic1, float& ic2) const noexcept
        {
            for (int i = 0; i < n; ++i)
                x[i] = qs::svfStep (ic1, ic2, a1, a2, a3, k, x[i]).hp;
        }
    };

    Section section[numSections];
};

/** Takes DC and sub-audio drift off the voices' sum before the effects: a second-order
    Butterworth at 6.5 Hz. The corner is a balance. Any high-pass turns the phase of what it
    passes, and on a bass that raises the peaks of the wave (its harmonics no longer line up):
    this one turns 30 Hz by 18 degrees and 60 Hz by 9 (a fourth order at 10 Hz turned them by
    51 and 25, and sustained bass notes came out up to 7 dB taller). Yet it must also be quick:
    an offset that comes and goes with a note (a bent or rectified wave under its envelope, a
    narrow pulse, an LFO moving a bent wave) leaves a swing behind it, and the slower the
    blocker, the longer the swing. At second order the swing sums to nothing, and its quarter-
    second mean stays under 7 % of the step; a first-order corner low enough for the bass would
    leave a third of it. 20 Hz passes within 0.05 dB. */
struct DcBlocker : ButterworthHighPass<2>
{
    static constexpr float cornerHz = 6.5f;

    void prepare (float sampleRate, float corner = cornerHz) noexcept { ButterworthHighPass<2>::prepare (sampleRate, corner); }
};
} // namespace vn::fx
