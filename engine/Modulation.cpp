/*
 * Computes one voice's modulation for a control sub-block: the glide coefficient, the LFO
 * waveforms with their random draws, the per-voice LFO phases and the matrix of routes from
 * sources to destination sums. modulateSubBlock ties these together in a fixed order. It fills the
 * sources, steps envelopes 2 and 3, runs the enabled LFOs, sums the matrix into dst and stores dst
 * in v.prevDst, then glides the pitch. stepVoiceLfo reads prevDst, so an LFO's rate modulation
 * always comes from the previous sub-block's sums.
 */
#include "engine/Modulation.h"

#include "engine/BeatTables.h"
#include "engine/DspMath.h"
#include "engine/Rng.h"

#include <algorithm>

namespace vn
{
float glideCoefficient (float glid, float rate) noexcept
{
    // The negated test also catches NaN, so any glide that is not positive jumps straight to the
    // target.
    if (! (glid > 0.0f))
        return 1.0f;
    // Example: glid 0.1 s at rate 48000 gives a denominator of 0.155 x 48000 = 7440, so 1 -
    // exp(-32 / 7440) ≈ 0.0043 of the remaining distance per sub-block.
    return 1.0f - std::exp (-(float) controlBlockSize / ((1.5f * glid + 0.005f) * rate));
}

float drawLfoRandom (uint32_t& rng) noexcept
{
    rng = lowbias32 (rng + 0x9E37u);
    return 2.0f * dsp::unitFromBits (rng) - 1.0f;
}

float lfoShape (int form, float phase, bool wrapped, float& value, float& prev, uint32_t& rng) noexcept
{
    switch ((LfoShape) form)
    {
        case LfoShape::sine: return std::sin (dsp::twoPi * phase);
        // Phase 0 and 1 give -1, and phase 0.5 gives 1.
        case LfoShape::triangle: return 1.0f - 4.0f * std::fabs (phase - 0.5f);
        case LfoShape::sawUp: return 2.0f * phase - 1.0f;
        case LfoShape::sawDown: return 1.0f - 2.0f * phase;
        case LfoShape::square: return phase < 0.5f ? 1.0f : -1.0f;
        case LfoShape::sampleAndHold:
            // The value is held between wraps; a new one is drawn only on the sample block that
            // crosses 1.
            if (wrapped)
                value = drawLfoRandom (rng);
            return value;
        // Breaks out so that this shape and any number outside the list share the code below.
        case LfoShape::smoothRandom: break;
    }
    // Smooth random: a raised-cosine glide from the previous draw to the new one.
    if (wrapped)
    {
        prev = value;
        value = drawLfoRandom (rng);
    }
    // Phase 0 gives prev and phase 1 gives value, with a zero slope at both ends.
    return prev + (value - prev) * (0.5f - 0.5f * std::cos (dsp::pi * phase));
}

bool lfoDrawsOnWrap (int form) noexcept
{
    switch ((LfoShape) form)
    {
        case LfoShape::sine:
        case LfoShape::triangle:
        case LfoShape::sawUp:
        case LfoShape::sawDown:
        case LfoShape::square: return false;
        case LfoShape::sampleAndHold:
        case LfoShape::smoothRandom: return true;
    }
    // Numbers outside the list play smooth random in lfoShape, so they draw on wrap too.
    return true;
}

float stepVoiceLfo (const Params::Lfo& lfo, Voice& v, int n, double bpm, float rate, int len) noexcept
{
    const double beats = syncBeats (lfo.synk); // 0: free running
    const float freeRate = lfo.hast;
    // Example: bpm 120 with beats 0.5 gives 2 / 0.5 = 4 Hz.
    float hz = beats > 0.0 ? (float) ((bpm / 60.0) / beats) : freeRate;
    // A sum of 1 multiplies the rate by 8, and -1 divides it by 8.
    hz *= std::exp2 (3.0f * v.prevDst[modDst::lfo1Rate + n]);

    const float u = v.lfoPhase[n] + hz * (float) len / rate;
    // A step long enough to cross 1 more than once still counts as a single wrap and a single
    // draw.
    const bool wrapped = u >= 1.0f;
    v.lfoPhase[n] = u - std::floor (u);
    return lfoShape (lfo.form, v.lfoPhase[n], wrapped, v.lfoValue[n], v.lfoPrev[n], v.lfoRng[n]);
}

namespace
{
    // Once per voice and control cell, these short copies are plain loops: GCC otherwise turns
    // them into rep stos or a library call, each slower to start than the copy takes.
    [[gnu::always_inline]] inline void copyValues (const float* from, int n, float* to) noexcept
    {
        for (int i = 0; i < n; ++i)
            to[i] = from[i];
    }
} // namespace

MatrixRoutes::MatrixRoutes (const Params& p) noexcept
{
    for (const auto& slot : p.slot)
    {
        const int source = slot.kalla, target = slot.mal;
        const float amount = slot.mangd;
        // Indices come clamped from the snapshot; the bounds test keeps the arrays safe regardless.
        if (source <= 0 || source >= numModSources || target <= 0 || target >= numModDestinations || amount == 0.0f)
            continue;
        route[count++] = { source, target, amount };
    }
}

void sumMatrix (const MatrixRoutes& routes, const float* src, float* dst) noexcept
{
    // Zeroed first because routes only add; several slots with the same target sum together.
    for (int i = 0; i < numModDestinations; ++i)
        dst[i] = 0.0f;
    for (int i = 0; i < routes.count; ++i)
    {
        const auto& r = routes.route[i];
        dst[r.target] += r.amount * src[r.source];
    }
}

void sumMatrix (const Params& p, const float* src, float* dst) noexcept
{
    // Picks the routes again on every call; the MatrixRoutes overloads let callers pick them once.
    sumMatrix (MatrixRoutes (p), src, dst);
}

void modulateSubBlock (const Params& p, Voice& v, const float* sources, double bpm, float rate,
                       int len, float glideCoef, float* src, float* dst) noexcept
{
    modulateSubBlock (p, MatrixRoutes (p), v, sources, bpm, rate, len, glideCoef, src, dst);
}

void modulateSubBlock (const Params& p, const MatrixRoutes& routes, Voice& v, const float* sources, double bpm,
                       float rate, int len, float glideCoef, float* src, float* dst) noexcept
{
    // Global values come first; the per-voice entries below overwrite their slots.
    copyValues (sources, numModSources, src);

    stepEnvelope (v.env2, p.env[1], (float) len / v.env2.sampleRate);
    stepEnvelope (v.env3, p.env[2], (float) len / v.env3.sampleRate);

    src[modSrc::env2] = v.env2.level;
    src[modSrc::env3] = v.env3.level;
    src[modSrc::velocity] = v.velocity;
    // Pitch 60 gives 0 and 108 gives 1; this is the pitch before this sub-block's glide.
    src[modSrc::key] = (v.pitch - 60.0f) / 48.0f;
    src[modSrc::random] = v.random;
    src[modSrc::ampEnv] = v.amp.level;

    // A disabled LFO leaves the global value copied from `sources` in its slot.
    for (int n = 0; n < 2; ++n)
        if (p.lfo[n].om)
            src[modSrc::lfo1 + n] = stepVoiceLfo (p.lfo[n], v, n, bpm, rate, len);

    sumMatrix (routes, src, dst);
    // Kept for the next sub-block's LFO rate.
    copyValues (dst, numModDestinations, v.prevDst);

    // Applied last, so the key source and the matrix saw the pitch from before the glide.
    v.pitch += (v.target - v.pitch) * glideCoef;
}
} // namespace vn
