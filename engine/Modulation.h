#pragma once

#include "core/Params.h"
#include "engine/ModRouting.h"
#include "engine/Voice.h"
#include "engine/choices/LfoShape.h"

#include <cmath>
#include <cstdint>

// Voice modulation: the three envelopes, the per-voice LFOs, the 20 source values, the 16-slot
// matrix into 27 destination sums, glide and the pitch formulas. The voice renderer calls
// modulateSubBlock once per 32-sample control sub-block and stepEnvelope for `amp` every sample.
namespace vn
{
/** Length of a control sub-block at the oversampled rate. */
constexpr int controlBlockSize = 32;

/** The envelope's laws, written once for stepEnvelope and the amplitude envelope's sample loop
    (engine/OscAmpEnvelope.cpp). Times are in seconds. */
namespace envLaw
{
    /** Attack rate over dt: dt / max(a, 0.5 ms) of the full scale, before attackSlope. */
    inline float attackRate (float dt, float a) noexcept { return dt / std::fmax (a, 0.0005f); }

    /** The attack slows a little towards the top: 1.08 - 0.08 level. */
    inline float attackSlope (float level) noexcept { return 1.08f - 0.08f * level; }

    /** Share of the way to the sustain level covered in dt: time constant max(0.35 d, 1 ms). */
    inline float decayCoefficient (float dt, float d) noexcept
    {
        return 1.0f - std::exp (-dt / std::fmax (0.35f * d, 0.001f));
    }

    /** Share of the way to 0 covered in dt: time constant max(0.3 r, 1 ms). */
    inline float releaseCoefficient (float dt, float r) noexcept
    {
        return 1.0f - std::exp (-dt / std::fmax (0.3f * r, 0.001f));
    }

    /** The decay ends this close to the sustain level; the release ends below releaseEnd. */
    constexpr float sustainReached = 0.0005f;
    constexpr float releaseEnd = 0.0001f;
} // namespace envLaw

/** Advances an envelope by dt seconds (laws in envLaw). Attack rises up to 1; decay and release
    approach the sustain level / 0 exponentially; sustain follows `s` at once. With p.loop the
    decay goes on to release and the release back to attack, so the envelope never rests in
    sustain. The amplitude envelope steps every sample with dt = 1 / sampleRate; envelopes 2 and 3
    once per sub-block with dt = len / sampleRate. */
inline void stepEnvelope (Env& e, const Params::Envelope& p, float dt) noexcept
{
    switch (e.state)
    {
        case envState::attack:
            e.level += envLaw::attackRate (dt, p.a) * envLaw::attackSlope (e.level);
            if (e.level >= 1.0f)
            {
                e.level = 1.0f;
                e.state = envState::decay;
            }
            break;
        case envState::decay:
            e.level += envLaw::decayCoefficient (dt, p.d) * (p.s - e.level);
            if (std::fabs (e.level - p.s) < envLaw::sustainReached)
            {
                e.level = p.s;
                e.state = p.loop ? envState::release : envState::sustain;
            }
            break;
        case envState::sustain:
            e.level = p.s;
            break;
        case envState::release:
            e.level += envLaw::releaseCoefficient (dt, p.r) * (0.0f - e.level);
            if (e.level < envLaw::releaseEnd)
            {
                e.level = 0.0f;
                e.state = p.loop ? envState::attack : envState::idle;
            }
            break;
        default:
            e.level = 0.0f;
            break;
    }
}

/** Glide coefficient applied once per sub-block: 1 - exp(-32 / ((1.5 glid + 0.005) x rate)),
    or 1 (jump) when glid is 0 or less. Computed once per render call. */
float glideCoefficient (float glid, float rate) noexcept;

/** One random draw of an LFO's chain: rng = lowbias32(rng + 0x9E37); returns 2u - 1 in [-1, 1). */
float drawLfoRandom (uint32_t& rng) noexcept;

/** Value of LFO shape `form` (an LfoShape; a number outside the list plays smooth random) at
    phase 0..1. When `wrapped`, S&H draws a new `value`; smooth random first moves `value` to `prev`.
    Shared by the global and the per-voice LFOs. */
float lfoShape (int form, float phase, bool wrapped, float& value, float& prev, uint32_t& rng) noexcept;

/** True for the shapes whose `wrapped` step draws (S&H, smooth random and a number outside the
    list): their state moves on at each wrap even when nobody reads the value. */
bool lfoDrawsOnWrap (int form) noexcept;

/** Advances per-voice LFO n (0 or 1) of `v` over len samples at `rate` and returns its value.
    Rate: synced = bpm / 60 / beats, else "hast" Hz; times 2^(3 x prevDst[20 + n]). */
float stepVoiceLfo (const Params::Lfo& lfo, Voice& v, int n, double bpm, float rate, int len) noexcept;

/** The matrix slots that route something (source, target and amount not 0, numbers in range),
    in slot order: picked once for every voice and cell of a call. */
struct MatrixRoutes
{
    struct Route
    {
        int source, target;
        float amount;
    };
    Route route[numSlots];
    int count = 0;

    explicit MatrixRoutes (const Params& p) noexcept;
};

/** The 16 matrix slots into dst[27]: dst[target] += amount x src[source] for each slot whose
    source, target and amount are not 0 (out-of-range numbers are skipped). */
void sumMatrix (const Params& p, const float* src, float* dst) noexcept;
void sumMatrix (const MatrixRoutes& routes, const float* src, float* dst) noexcept;

/** The control step of one sub-block, in order: src = the chunk's 20 global `sources`; env2 and
    env3 step over len samples; the per-voice sources (1 ENV 2, 2 ENV 3, 6 ANSLAG, 7 TANGENT from
    the pitch before glide, 10 SLUMP, 11 AMP-ENV) are filled; the restarting LFOs replace 3/4;
    the matrix is summed into dst and copied to v.prevDst; pitch glides towards target by
    glideCoef. `src` and `dst` are the caller's arrays of 20 and 27 floats. */
void modulateSubBlock (const Params& p, Voice& v, const float* sources, double bpm, float rate,
                       int len, float glideCoef, float* src, float* dst) noexcept;

/** The same with the matrix's routes picked already (MatrixRoutes of the same p). */
void modulateSubBlock (const Params& p, const MatrixRoutes& routes, Voice& v, const float* sources, double bpm,
                       float rate, int len, float glideCoef, float* src, float* dst) noexcept;

/** Base pitch of a voice in semitones: pitch + bend x range + 12 x dst[23]; the hub uses it. */
inline float basePitch (const Voice& v, float pitchBend, int bendRange, const float* dst) noexcept
{
    return v.pitch + pitchBend * (float) bendRange + 12.0f * dst[modDst::pitch];
}

/** Pitch of chamber 0 (A) or 1 (B): base + 12 okt + semi + 0.01 fin + 24 x dst[2] (dst[6] for B). */
inline float chamberPitch (float base, const Params::Chamber& c, int chamber, const float* dst) noexcept
{
    return base + 12.0f * (float) c.okt + (float) c.semi + 0.01f * c.fin
           + 24.0f * dst[chamber == 0 ? modDst::aPitch : modDst::bPitch];
}

/** Frequency in Hz of a pitch on the MIDI note scale: 440 x 2^((p - 69) / 12). */
inline float pitchToHz (float p) noexcept
{
    return 440.0f * std::exp2 ((p - 69.0f) / 12.0f);
}

/** Filter key tracking in octaves from the voice pitch (after this sub-block's glide). */
inline float keyTrackOctaves (const Voice& v) noexcept
{
    return (v.pitch - 60.0f) / 12.0f;
}
} // namespace vn
