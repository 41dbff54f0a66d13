#include "engine/Synth.h"

#include "engine/FxCommon.h"

#include <algorithm>

// Rest: silence that costs next to nothing. After the last voice, the oversampler, the DC blocker
// and the effects would run on for ever over what decays towards nothing. Once it is below
// fx::restLevel it is set to zero, and from then on a slice with no voice is written as zeros;
// only what silence still moves runs on: the control grid (global LFOs, sequencer, the effect
// mixes' ramps), the chorus sweep, the lines' write positions, the tails' countdowns and the
// limiter's index. A note then meets the engine as it would have, but for what was zeroed.
namespace vn
{
namespace
{
/** How long the effects' input must have stayed below the rest level before the chain is looked
    at: the oversampler's and the DC blocker's ringing has died long before. */
constexpr double settleSeconds = 0.1;

/** How long a look at the chain that found a tail still sounding holds off the next. */
constexpr double retrySeconds = 0.25;
} // namespace

bool Synth::restSlice (const Params& p, double bpm, juce::AudioBuffer<float>& out, int start, int n, int segments) noexcept
{
    bool wakes = false;
    if (! (fx.chorus.empty && fx.delay.empty && fx.reverb.empty)) // an effect that stopped holding a sound
        forEachMixRun (segments, n, [&] (const MixSums& sums, int, int) { wakes = wakes || fx.wakes (p, sums); });
    if (wakes)
        return false;

    float* outL = out.getWritePointer (0, start);
    float* outR = out.getNumChannels() > 1 ? out.getWritePointer (1, start) : nullptr;
    forEachMixRun (segments, n, [&] (const MixSums& sums, int from, int to)
                   { fx.skip (p, sums, bpm, outL + from, outR != nullptr ? outR + from : nullptr, to - from); });
    fx.zeroShare();
    restedSamples += (uint64_t) n;
    return true;
}

void Synth::watchForRest (int voicesRendered, int n) noexcept
{
    // Everything here keeps to whole slices, so that where the host's blocks and the MIDI events
    // cut the time changes neither when a rest begins nor what it zeroes.
    const int64_t slice = workBuffer.getNumSamples();
    const int64_t end = clock + n;
    const float* L = workBuffer.getReadPointer (0);
    const float* R = workBuffer.getReadPointer (1);
    if (voicesRendered > 0 || ! fx::allBelow (L, (size_t) n, fx::restLevel) || ! fx::allBelow (R, (size_t) n, fx::restLevel))
    {
        quietSince = (clock / slice + 1) * slice;
        fx.cancelLook();
        return;
    }
    if (! restAllowed || end % slice != 0)
        return;

    // The look at the lines runs over the slices before the rest may begin, a share in each, and
    // sees at its end what one look at that moment would.
    const int64_t settle = (int64_t) (settleSeconds * sampleRate);
    const int64_t due = std::max (quietSince + settle, nextRestTry);
    if (! fx.lookUnderWay())
    {
        if (end < due - settle)
            return;
        fx.beginLook();
    }
    if (! fx.lookStep() || end < due)
        return;

    if (dcBlocker.quieterThan (fx::restLevel) && fx.settle())
    {
        oversampler->reset();
        dcBlocker.reset();
        resting = true;
    }
    else
    {
        fx.cancelLook();
        nextRestTry = end + (int64_t) (retrySeconds * sampleRate);
    }
}
} // namespace vn
