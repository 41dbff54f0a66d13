#pragma once

#include "core/Params.h"
#include "engine/FxChorus.h"
#include "engine/FxCommon.h"
#include "engine/FxLimiter.h"
#include "engine/FxRestLook.h"
#include "engine/FxReverb.h"
#include "engine/FxStaleLines.h"
#include "engine/FxTapeDelay.h"

namespace vn
{
/** The effect mixes' part of the global matrix over one control segment, indexed by modulation
    destination (chorus, delay and reverb are read; null counts as all zero): the mixes ramp
    from those of `from` (the previous segment's) to those of `to` over the segment's `length`
    samples, of which a call begins `done` samples in. */
struct MixSums
{
    const float* from = nullptr;
    const float* to = nullptr;
    int done = 0, length = 1;
};

/** The global effect chain at the host rate, in this order: chorus, tempo-synced delay with a tape
    stage in its feedback, eight-line reverb, width and master gain, and a 64-sample look-ahead
    limiter. One per engine; plain state, no allocation after prepare(). */
struct FxChain
{
    fx::Chorus chorus;
    fx::TapeDelay delay;
    fx::Reverb reverb;
    fx::Limiter limiter;

    /** Sizes the lines and sets the coefficients for the host rate. Allocates: not for the audio thread. */
    void prepare (float sampleRate);

    /** One chunk: reads inL/inR, writes outL and (when not null) outR; returns the chunk's output peak.
        The outputs may alias the inputs. */
    float process (const Params& p, const MixSums& sums, double bpm,
                   const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** The same with mixes that hold through the chunk. */
    float process (const Params& p, const float* sums, double bpm,
                   const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
    {
        return process (p, MixSums { sums, sums }, bpm, inL, inR, outL, outR, n);
    }

    // Rest: once the chain's input has fallen silent and what it holds has decayed, it need not
    // run. The look (engine/FxRestLook.h) finds what the lines hold a share per slice; settle()
    // then sets what the chain holds to zero, the lines counting as zero until they are zeroed a
    // share per slice (engine/FxStaleLines.h), and skip() moves on only what silence still moves
    // (the chorus sweep, write positions, tails, the limiter's index), writing zeros, so that the
    // chain meets the next sound as it would have after running all along. When it runs again
    // before the lines are zeroed, process() first zeroes what each chunk reads of them.

    /** Starts a look at the lines; lookStep() takes one slice's share of it. */
    void beginLook() noexcept { look.begin (fx::restLevel); }
    void cancelLook() noexcept { look.cancel(); }
    bool lookUnderWay() const noexcept { return look.underWay(); }

    /** One slice's share of the look; true once it has seen all the lines hold. */
    bool lookStep() noexcept { return look.step(); }

    /** After the look has seen everything: true, with every effect that would run set to zero
        (its lines zeroed over the next slices), when the limiter and each effect that runs hold
        less than fx::restLevel. An effect that has stopped keeps what it holds above that;
        wakes() says when it would run again. Ends the look. */
    bool settle() noexcept;

    /** True when, with these mixes, a stopped effect that still holds a sound would run. */
    bool wakes (const Params& p, const MixSums& sums) const noexcept;

    /** What process() does on silence after settle(), wakes() false: writes n zeros to outL and
        (when not null) outR. */
    void skip (const Params& p, const MixSums& sums, double bpm, float* outL, float* outR, int n) noexcept;

    /** Zeroes one rest slice's share of the lines settle() left to zero. */
    void zeroShare() noexcept { stale.zeroStep (fx::StaleLines::budget); }

    /** The chain runs again after a rest: what the lines hold from now on is not zeroed. */
    void wake() noexcept { stale.wake(); }

    /** Zeroes at once what is left of the lines to zero, as a wake once did: a reference for the
        tests, far too slow for a slice. */
    void finishZeroing() noexcept { stale.finish(); }

    /** Zeroes a share of what is left of the lines to zero after n samples of sound; nothing
        when nothing is left. */
    void zeroSoundingShare (int n) noexcept
    {
        if (stale.due())
            stale.zeroStep (std::min (fx::StaleLines::budget, fx::StaleLines::perSoundingSample * (size_t) n));
    }

private:
    fx::RestLook look;
    fx::StaleLines stale;
    void setMixes (const Params& p, const MixSums& sums, double bpm) noexcept;
};
} // namespace vn
