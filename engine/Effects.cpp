/*
 * Runs the global effects one chunk at a time. process() first gives each effect a mix ramp (its
 * knob plus its part of the global matrix), then zeroes what the chunk will read from lines left
 * stale by a rest. It then passes copies of the input through chorus, delay, reverb, width and
 * master gain, and the limiter in 64-sample slices, returning the output peak. prepare() must come
 * first: it sizes every effect and registers each ring with the look (tagged by effect) and with
 * the stale list, which settle() and skip() rely on. settle() decides from the look's findings
 * whether the chain may rest, wakes() says when a stopped effect would sound again, and skip()
 * stands in for process() during rest.
 */
#include "Effects.h"

#include "engine/FxCommon.h"
#include "engine/Modulation.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
constexpr int subBlock = 64; // the chain works through a chunk in slices of this many samples

/** Stereo width ("bredd", 0..2) on mid and side, then the master gain. */
void widthAndMaster (float width, float gain, float* L, float* R, int n) noexcept
{
    // Mid/side split: with width 1 this gives back L and R times gain, and with width 0 both
    // become the mean (L=1, R=0 gives 0.5 each).
    for (int i = 0; i < n; ++i)
    {
        const float mid = (L[i] + R[i]) * 0.5f;
        const float side = (L[i] - R[i]) * 0.5f * width;
        L[i] = (mid + side) * gain;
        R[i] = (mid - side) * gain;
    }
}

/** An effect's mix over a call: its knob plus the global matrix's part, at each end of the ramp. */
dsp::Ramp mixRamp (float knob, const MixSums& sums, int destination) noexcept
{
    // A null matrix row counts as zero, and the sum is clamped to 0..1, so knob 0.8 plus a matrix
    // part of 0.5 gives 1.0.
    const auto share = [knob, destination] (const float* s)
    { return std::clamp (knob + (s != nullptr ? s[destination] : 0.0f), 0.0f, 1.0f); };
    return dsp::Ramp { share (sums.from), share (sums.to), sums.done, sums.length };
}
} // namespace

// Only the delay also takes the tempo, for its synced time.
void FxChain::setMixes (const Params& p, const MixSums& sums, double bpm) noexcept
{
    chorus.set (p, mixRamp (p.ch_mix, sums, modDst::chorus));
    delay.set (p, mixRamp (p.dl_mix, sums, modDst::delay), bpm);
    reverb.set (p, mixRamp (p.rv_mix, sums, modDst::reverb));
}

void FxChain::prepare (float rate)
{
    chorus.prepare (rate);
    delay.prepare (rate);
    reverb.prepare (rate);
    limiter.prepare (rate);

    // Clearing first means a repeated prepare() does not register any ring twice.
    look.clearList();
    stale.clearList();
    // The effect tag lets settle() ask look.loud() about one effect's rings alone.
    const auto list = [this] (Ring& r, fx::RestLook::Effect effect)
    {
        look.add (r, effect);
        stale.add (r);
    };
    for (auto& r : chorus.ring)
        list (r, fx::RestLook::chorus);
    for (auto& r : delay.ring)
        list (r, fx::RestLook::delay);
    for (auto& r : reverb.line)
        list (r, fx::RestLook::reverb);
    // The predelay ring counts as part of the reverb, both for the look and for zeroing.
    list (reverb.predelay, fx::RestLook::reverb);
}

float FxChain::process (const Params& p, const MixSums& sums, double bpm,
                        const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    setMixes (p, sums, bpm);
    // This must come before the slice loop: a ring that settle() left to zero still holds old
    // samples, and reading them would bring a stopped sound back.
    if (stale.wakeUnfinished())
    {
        chorus.clearStaleReads (stale, n);
        delay.clearStaleReads (stale, n);
        reverb.clearStaleReads (stale, n);
    }

    float peak = 0.0f;
    // Slices are at most 64 samples, so n = 150 runs as 64, 64 and 22.
    for (int start = 0; start < n; start += subBlock)
    {
        const int len = std::min (subBlock, n - start);
        // Working on stack copies is what lets outL/outR alias inL/inR.
        float L[subBlock], R[subBlock];
        std::copy (inL + start, inL + start + len, L);
        std::copy (inR + start, inR + start + len, R);

        chorus.process (L, R, len);
        delay.process (L, R, len);
        reverb.process (L, R, len);
        widthAndMaster (p.bredd, p.master, L, R, len);
        limiter.process (L, R, len);

        std::copy (L, L + len, outL + start);
        // The right channel is computed and counted in the peak even when it is not written.
        if (outR != nullptr)
            std::copy (R, R + len, outR + start);
        for (int i = 0; i < len; ++i)
            peak = std::max (peak, std::max (std::abs (L[i]), std::abs (R[i])));
    }
    return peak;
}

bool FxChain::settle() noexcept
{
    // An effect may be set to zero when it holds next to nothing; one that has stopped may also
    // keep what it holds (it is not heard until it runs again); one that runs must be quiet.
    look.cancel();
    // The limiter is checked first; on any false return below, nothing but the look has changed.
    if (! limiter.quieterThan (fx::restLevel))
        return false;
    // The chorus is judged by its lines alone, while delay and reverb must also have quiet states.
    const bool chorusQuiet = chorus.empty || ! look.loud (fx::RestLook::chorus);
    // A stopped effect that is still loud does not block rest; it just keeps what it holds and is
    // not marked for zeroing.
    if (chorus.isOn() && ! chorusQuiet)
        return false;
    const bool reverbQuiet = reverb.empty || (! look.loud (fx::RestLook::reverb) && reverb.statesQuieterThan (fx::restLevel));
    if (reverb.running() && ! reverbQuiet)
        return false;
    const bool delayQuiet = delay.empty || (! look.loud (fx::RestLook::delay) && delay.statesQuieterThan (fx::restLevel));
    if (delay.running() && ! delayQuiet)
        return false;

    // States change only here, after every check has passed.
    if (chorusQuiet)
    {
        // The chorus has no states to clear; it is marked empty and its rings are queued for
        // zeroing.
        chorus.empty = true;
        for (const auto& r : chorus.ring)
            stale.zeroLater (r);
    }
    if (delayQuiet)
    {
        delay.clearStates();
        for (const auto& r : delay.ring)
            stale.zeroLater (r);
    }
    if (reverbQuiet)
    {
        reverb.clearStates();
        for (const auto& r : reverb.line)
            stale.zeroLater (r);
        stale.zeroLater (reverb.predelay);
    }
    limiter.clear();
    return true;
}

bool FxChain::wakes (const Params& p, const MixSums& sums) const noexcept
{
    const auto up = [&] (float knob, int destination) { return mixRamp (knob, sums, destination).highest() > fx::mixOn; };
    // A remaining delay or reverb tail wakes the chain even when the mix is below fx::mixOn.
    return (! chorus.empty && up (p.ch_mix, modDst::chorus)) || (! delay.empty && (up (p.dl_mix, modDst::delay) || delay.tail > 0))
           || (! reverb.empty && (up (p.rv_mix, modDst::reverb) || reverb.tail > 0));
}

void FxChain::skip (const Params& p, const MixSums& sums, double bpm, float* outL, float* outR, int n) noexcept
{
    // The mixes are still set, so the ramps stay where process() would have left them.
    setMixes (p, sums, bpm);
    chorus.skip (n);
    delay.skip (n);
    reverb.skip (n);
    limiter.skip (n);
    std::fill (outL, outL + n, 0.0f);
    if (outR != nullptr)
        std::fill (outR, outR + n, 0.0f);
}
} // namespace vn
