/*
 * Tests for the modulation engine's parts on their own: envelope stepping, summing of the
 * modulation matrix, per-sub-block source values with LFOs and glide, LFO shapes, the glide
 * coefficient, the pitch formulas, and the point where `renderVoice` ends a voice. The helpers
 * build envelope parameters and measure how many steps a state lasts, or how long the level takes
 * to cover 1 - 1/e of a change. The envelope and voice-end suites use the `vt::WithBank` fixture.
 * The other suites build `Params` and `Voice` directly.
 */
#include "engine/Modulation.h"
#include "engine/Rng.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <map>

using ModulationEnvelope = vt::WithBank;
using ModulationVoiceEnd = vt::WithBank;

namespace
{
using vn::envState;
namespace modDst = vn::modDst;
namespace modSrc = vn::modSrc;
using vn::numModDestinations;
using vn::numModSources;

// Sets attack, decay, sustain level, release and the loop flag; every other field keeps its
// default.
vn::Params::Envelope envelope (float a, float d, float s, float r, bool loop = false)
{
    vn::Params::Envelope e;
    e.a = a;
    e.d = d;
    e.s = s;
    e.r = r;
    e.loop = loop;
    return e;
}

/** Steps until the envelope leaves `state`; returns the number of steps. */
int stepsInState (vn::Env& e, const vn::Params::Envelope& p, float dt, int state, int limit = 10000000)
{
    int steps = 0;
    // The limit stops the loop on a state that never ends, and the function then returns the limit
    // instead of hanging.
    while (e.state == state && steps < limit)
    {
        vn::stepEnvelope (e, p, dt);
        ++steps;
    }
    return steps;
}

/** Seconds until the level has covered 1 - 1/e of the way from `from` to `to`. */
double timeConstant (vn::Env e, const vn::Params::Envelope& p, float dt, float from, float to)
{
    // For a fall from 1 to 0 the mark is 1/e ≈ 0.368, so 63.2 % of the way has been covered.
    const float mark = to + (from - to) * std::exp (-1.0f);
    int steps = 0;
    // The direction test follows from > to. The envelope is taken by value, so the caller's copy
    // is not stepped.
    while ((from > to ? e.level > mark : e.level < mark) && steps < 10000000)
    {
        vn::stepEnvelope (e, p, dt);
        ++steps;
    }
    // The answer is a whole number of steps, so it is only accurate to one dt.
    return steps * (double) dt;
}
} // namespace

// In every case the attack lasts about 0.962 of its setting. 9236 samples at 96 kHz is 96.2 ms for
// 0.1 s; 289 steps of 32 samples is 9248 samples. At 384 kHz, 92356 steps × 32 gives 7.70 s for an
// 8 s setting. Settings below 0.5 ms are raised to it: 47 samples at 96 kHz.
TEST_F (ModulationEnvelope, AttackTimes)
{
    struct Case { const char* what; float attack, rate; int samplesPerStep; int steps; };
    const Case cases[] = {
        { "amp, 0.1 s at 96 kHz: 96.2 ms", 0.1f, 96000.0f, 1, 9236 },
        { "envelope 2, 0.1 s at 96 kHz, per sub-block", 0.1f, 96000.0f, 32, 289 },
        { "below the minimum: as 0.5 ms", 0.0001f, 96000.0f, 1, 47 },
        { "zero: as 0.5 ms", 0.0f, 96000.0f, 1, 47 },
        { "0.5 ms is one sub-block at 44.1 kHz x 2", 0.0005f, 88200.0f, 32, 2 },
        { "8 s at 192 kHz x 2", 8.0f, 384000.0f, 32, 92356 },
    };
    for (const auto& c : cases)
    {
        vn::Env e { envState::attack, 0.0f, c.rate };
        const auto p = envelope (c.attack, 1.0f, 0.5f, 1.0f);
        // Each step covers samplesPerStep samples, so dt = samplesPerStep / rate.
        const int steps = stepsInState (e, p, (float) c.samplesPerStep / c.rate, envState::attack);
        // Runs longer than 10000 steps may be off by 0.05 %; shorter ones must match exactly.
        EXPECT_NEAR (steps, c.steps, c.steps > 10000 ? c.steps / 2000 : 0) << c.what;
        // The attack ends exactly at 1.0 and hands over to decay, with no overshoot left in the
        // level.
        EXPECT_EQ (e.level, 1.0f) << c.what;
        EXPECT_EQ (e.state, envState::decay) << c.what;
    }
}

// The decay time constant is 0.35 × its setting (0.3 s gives 0.105 s, 2 s gives 0.7 s). The
// release time constant is 0.3 × its setting (0.3 s gives 0.09 s, 10 s gives 3 s). Both have a
// floor of 1 ms: 0.3 × 0.002 s = 0.6 ms is raised to 1 ms.
TEST_F (ModulationEnvelope, DecayAndReleaseTimeConstants)
{
    struct Case { const char* what; int state; float time, rate; int samplesPerStep; double tau; };
    const Case cases[] = {
        { "decay 0.3 s: 0.105 s", envState::decay, 0.3f, 96000.0f, 1, 0.105 },
        { "decay 2 s per sub-block at 88.2 kHz", envState::decay, 2.0f, 88200.0f, 32, 0.7 },
        { "decay below 1 ms is 1 ms", envState::decay, 0.001f, 96000.0f, 1, 0.001 },
        { "release 0.3 s: 0.09 s", envState::release, 0.3f, 96000.0f, 1, 0.09 },
        { "release 10 s per sub-block at 44.1 kHz", envState::release, 10.0f, 44100.0f, 32, 3.0 },
        { "release below 1 ms is 1 ms", envState::release, 0.002f, 384000.0f, 1, 0.001 },
    };
    for (const auto& c : cases)
    {
        const float dt = (float) c.samplesPerStep / c.rate;
        // With sustain at 0 the decay falls toward 0 just as release does, so one 1 → 0
        // measurement serves both.
        const auto p = envelope (0.01f, c.time, 0.0f, c.time);
        const double measured = timeConstant ({ c.state, 1.0f, c.rate }, p, dt, 1.0f, 0.0f);
        // Allows one step of rounding plus 0.01 % of the expected value.
        EXPECT_NEAR (measured, c.tau, dt * 1.01 + 1e-4 * c.tau) << c.what;
    }
}

TEST_F (ModulationEnvelope, StateEndsAndLooping)
{
    const float dt = 1.0f / 96000.0f;
    const auto plain = envelope (0.01f, 0.05f, 0.4f, 0.05f);
    const auto looping = envelope (0.01f, 0.05f, 0.4f, 0.05f, true);

    // A plain decay ends at the sustain level exactly; one step later the level follows a new
    // sustain value at once.
    vn::Env e { envState::decay, 1.0f, 96000.0f };
    stepsInState (e, plain, dt, envState::decay);
    EXPECT_EQ (e.state, envState::sustain);
    EXPECT_EQ (e.level, 0.4f);
    vn::stepEnvelope (e, envelope (0.01f, 0.05f, 0.9f, 0.05f), dt);
    EXPECT_EQ (e.level, 0.9f) << "sustain follows the parameter at once";

    // With loop set, decay goes on to release instead of sustain, and release goes back to attack
    // at level 0.
    e = { envState::decay, 1.0f, 96000.0f };
    stepsInState (e, looping, dt, envState::decay);
    EXPECT_EQ (e.state, envState::release);

    e = { envState::release, 1.0f, 96000.0f };
    stepsInState (e, plain, dt, envState::release);
    EXPECT_EQ (e.state, envState::idle);
    EXPECT_EQ (e.level, 0.0f);

    e = { envState::release, 1.0f, 96000.0f };
    stepsInState (e, looping, dt, envState::release);
    EXPECT_EQ (e.state, envState::attack);
    EXPECT_EQ (e.level, 0.0f);

    // For state values 0, 7 and -1, one step from level 0.5 always leaves the level at 0.
    for (int odd : { 0, 7, -1 })
    {
        e = { odd, 0.5f, 96000.0f };
        vn::stepEnvelope (e, plain, dt);
        EXPECT_EQ (e.level, 0.0f) << odd;
    }
}

// A looping envelope 3 must never settle in sustain and must keep restarting its attack after the
// note-off. The voice ends only when the amp envelope, with its 0.5 s release, goes idle. The loop
// renders 64-sample chunks and stops at 3000 of them.
TEST_F (ModulationEnvelope, LoopingEnvelope3CyclesUntilTheVoiceEnds)
{
    auto s = vt::preparedSynth();
    auto p = vt::quickParams();
    p.env[2] = envelope (0.005f, 0.01f, 0.5f, 0.01f, true);
    p.env[0].r = 0.5f;
    vt::noteOn (*s, p, 60);

    auto& v = s->voices[0];
    juce::AudioBuffer<float> out (2, 64);
    int attacksAfterNoteOff = 0, chunks = 0;
    bool sawSustain = false;
    for (; chunks < 3000 && v.amp.state != envState::idle; ++chunks)
    {
        if (chunks == 200)
            vt::noteOff (*s, p, 60);
        // Only moves into attack are counted, not chunks that start already in attack.
        const int before = v.env3.state;
        s->process (p, 120.0, 0.0, out, 0, 64);
        sawSustain = sawSustain || v.env3.state == envState::sustain;
        if (chunks > 200 && before != envState::attack && v.env3.state == envState::attack)
            ++attacksAfterNoteOff;
    }
    EXPECT_FALSE (sawSustain);
    EXPECT_GT (attacksAfterNoteOff, 3);
    EXPECT_EQ (v.note, -1) << "the amplitude envelope still ends the voice";
}

TEST (ModulationMatrix, DestinationSums)
{
    struct Case
    {
        const char* what;
        std::vector<vn::Params::Slot> slots;
        std::map<int, float> expected;
    };
    // Source values: each source s is worth (s + 1) / 100, so every product names its source.
    const Case cases[] = {
        { "one slot", { { modSrc::env2, modDst::f1Cutoff, 0.5f } }, { { modDst::f1Cutoff, 0.01f } } },
        { "negative amount", { { modSrc::velocity, modDst::aLevel, -1.0f } }, { { modDst::aLevel, -0.07f } } },
        { "macros 1 and 8 as sources", { { modSrc::macro1, modDst::volume, 1.0f }, { modSrc::macro8, modDst::pan, 0.5f } },
          { { modDst::volume, 0.13f }, { modDst::pan, 0.10f } } },
        { "several slots on one destination add",
          { { modSrc::macro1, modDst::pitch, 1.0f }, { modSrc::macro2, modDst::pitch, 1.0f }, { modSrc::lfo1, modDst::pitch, -0.5f } },
          { { modDst::pitch, 0.13f + 0.14f - 0.02f } } },
        { "AV source, AV target and zero amount add nothing",
          { { modSrc::none, modDst::bPosition, 1.0f }, { modSrc::lfo2, modDst::none, 1.0f }, { modSrc::lfo2, modDst::bPosition, 0.0f } }, {} },
        { "effect targets are summed too", { { modSrc::env3, modDst::reverb, 1.0f } }, { { modDst::reverb, 0.03f } } },
        { "numbers outside the lists are skipped",
          { { numModSources, modDst::bPosition, 1.0f }, { -1, modDst::bPosition, 1.0f }, { modSrc::lfo1, numModDestinations, 1.0f },
            { modSrc::lfo1, -2, 1.0f } },
          {} },
        { "sums are not clamped",
          { { modSrc::macro8, modDst::aPosition, 1.0f }, { modSrc::macro8, modDst::aPosition, 1.0f }, { modSrc::macro8, modDst::aPosition, 1.0f } },
          { { modDst::aPosition, 0.6f } } },
    };
    // One fixed set of source values, shared by every case.
    float src[numModSources];
    for (int s = 0; s < numModSources; ++s)
        src[s] = (float) (s + 1) / 100.0f;

    for (const auto& c : cases)
    {
        vn::Params p;
        // Slot i goes to position i × 5 mod 16 (0, 5, 10, 15), so the result cannot depend on
        // slots lying next to each other.
        for (size_t i = 0; i < c.slots.size(); ++i)
            p.slot[i * 5 % 16] = c.slots[i];
        float dst[numModDestinations];
        // Filled with 9 so the test also proves that unused destinations are written with 0 and
        // not left alone.
        std::fill (dst, dst + numModDestinations, 9.0f);
        vn::sumMatrix (p, src, dst);
        for (int d = 0; d < numModDestinations; ++d)
        {
            const auto it = c.expected.find (d);
            EXPECT_NEAR (dst[d], it == c.expected.end() ? 0.0f : it->second, 1e-6f) << c.what << " dst " << d;
        }
    }
}

// The key source is (pitch - 60) / 48: note 12 gives -1, note 60 gives 0 and note 108 gives 1.
TEST (ModulationSources, PerVoiceValuesReplaceTheGlobalOnes)
{
    struct Case { int note; float key; };
    for (const auto& c : { Case { 12, -1.0f }, Case { 60, 0.0f }, Case { 108, 1.0f } })
    {
        vn::Params p;
        vn::Voice v;
        v.pitch = (float) c.note;
        // A target of 0 with glide coefficient 1 makes the pitch jump to 0, so a key value other
        // than 0 proves it was read before the glide.
        v.target = 0.0f;
        v.velocity = 0.75f;
        v.random = -0.3f;
        v.amp = { envState::sustain, 0.6f, 96000.0f };
        v.env2 = { envState::sustain, 0.2f, 96000.0f };
        v.env3 = { envState::sustain, 0.4f, 96000.0f };
        // Envelopes 2 and 3 are in sustain, so after their step they take these sustain levels.
        // The amp value is expected to equal its stored level, 0.6.
        p.env[1].s = 0.25f;
        p.env[2].s = 0.45f;
        float sources[numModSources];
        for (int s = 0; s < numModSources; ++s)
            sources[s] = 0.5f + (float) s;
        float src[numModSources], dst[numModDestinations];
        vn::modulateSubBlock (p, v, sources, 120.0, 96000.0f, 32, 1.0f, src, dst);

        EXPECT_FLOAT_EQ (src[modSrc::key], c.key) << "key tracking uses the pitch before the glide step";
        EXPECT_EQ (v.pitch, 0.0f) << "glide coefficient 1 jumps";
        EXPECT_EQ (src[modSrc::env2], 0.25f) << "envelope 2 after its step";
        EXPECT_EQ (src[modSrc::env3], 0.45f);
        EXPECT_EQ (src[modSrc::velocity], 0.75f);
        EXPECT_EQ (src[modSrc::random], -0.3f);
        EXPECT_EQ (src[modSrc::ampEnv], 0.6f);
        for (int s : { modSrc::lfo1, modSrc::lfo2, modSrc::steps, modSrc::modWheel, modSrc::pressure, modSrc::macro1, modSrc::macro8 })
            EXPECT_EQ (src[s], sources[s]) << "global source " << s;
    }
}

TEST (ModulationLfo, RestartingLfoRunsFromTheNoteAndTakesItsRateSum)
{
    vn::Params p;
    p.lfo[0] = { 2, 3.0f, 7, true }; // saw up, synced to one beat
    p.lfo[1] = { 2, 3.0f, 0, true }; // saw up, free at 3 Hz
    p.slot[0] = { modSrc::macro1, modDst::lfo1Rate, 1.0f };
    vn::Voice v;
    float sources[numModSources] = {};
    sources[modSrc::macro1] = 1.0f;
    float src[numModSources], dst[numModDestinations];

    const float R = 96000.0f;
    vn::modulateSubBlock (p, v, sources, 120.0, R, 32, 1.0f, src, dst);
    // At 120 BPM there are 2 beats per second; 32 samples at 96 kHz move the phase by 2 × 32 /
    // 96000.
    const float sync1 = 2.0f * 32.0f / R; // 120 BPM, one beat per cycle: 2 Hz
    EXPECT_NEAR (v.lfoPhase[0], sync1, 1e-7f) << "the sum of this sub-block does not act yet";
    EXPECT_NEAR (v.lfoPhase[1], 3.0f * 32.0f / R, 1e-7f);
    EXPECT_NEAR (src[modSrc::lfo1], 2.0f * v.lfoPhase[0] - 1.0f, 1e-6f);
    // The +1 from macro1 is stored here and takes effect only in the next sub-block.
    EXPECT_EQ (v.prevDst[modDst::lfo1Rate], 1.0f);

    vn::modulateSubBlock (p, v, sources, 120.0, R, 16, 1.0f, src, dst);
    // The second sub-block is 16 samples long and runs eight times faster: it adds 8 × 2 × 16 / R.
    EXPECT_NEAR (v.lfoPhase[0], sync1 + 8.0f * 2.0f * 16.0f / R, 1e-6f) << "a rate sum of +1 is eight times faster";
    // The free LFO is not changed by the matrix: after 48 samples at 3 Hz its phase is 3 × 48 / R.
    EXPECT_NEAR (v.lfoPhase[1], 3.0f * 48.0f / R, 1e-7f);
}

TEST (ModulationLfo, RandomShapesDrawOnWrap)
{
    vn::Params p;
    p.lfo[0] = { 5, 4000.0f, 0, true }; // S&H, wraps every 24 samples at 96 kHz
    p.lfo[1] = { 6, 1.0f, 0, true };    // smooth random, never wraps here
    vn::Voice v;
    v.lfoRng[0] = 77u;
    v.lfoValue[0] = 0.125f;
    v.lfoValue[1] = 0.5f;
    v.lfoPrev[1] = -0.5f;
    float sources[numModSources] = {};
    float src[numModSources], dst[numModDestinations];
    vn::modulateSubBlock (p, v, sources, 120.0, 96000.0f, 32, 1.0f, src, dst);

    // A wrap advances the state to lowbias32(state + 0x9E37).
    const uint32_t rng = lowbias32 (77u + 0x9E37u);
    EXPECT_EQ (v.lfoRng[0], rng);
    // rng >> 8 keeps the top 24 bits; dividing by 2^24 gives a value in [0, 1), and 2x - 1 maps it
    // to [-1, 1).
    EXPECT_FLOAT_EQ (src[modSrc::lfo1], 2.0f * (float) (rng >> 8) / 16777216.0f - 1.0f);
    EXPECT_EQ (v.lfoRng[1], 2u);
    const float ph = v.lfoPhase[1];
    // Smooth random eases from prev to value with the curve 0.5 - 0.5 cos(π × phase): -0.5 + 1.0 ×
    // curve.
    EXPECT_FLOAT_EQ (src[modSrc::lfo2], -0.5f + 1.0f * (0.5f - 0.5f * std::cos (3.14159265f * ph)));
}

TEST (ModulationLfo, ShapesAtKnownPhases)
{
    using Shape = vn::LfoShape;
    struct Case { Shape form; float phase; float value; };
    // Sine peaks at 0.25, triangle peaks at 0.5, saw up is 2 × phase - 1, saw down is its
    // negative, and square changes sign at 0.5.
    const Case cases[] = {
        { Shape::sine, 0.25f, 1.0f }, { Shape::sine, 0.75f, -1.0f }, { Shape::triangle, 0.5f, 1.0f },
        { Shape::triangle, 0.0f, -1.0f }, { Shape::sawUp, 0.75f, 0.5f }, { Shape::sawDown, 0.75f, -0.5f },
        { Shape::square, 0.49f, 1.0f }, { Shape::square, 0.5f, -1.0f },
    };
    for (const auto& c : cases)
    {
        float value = 0.0f, prev = 0.0f;
        uint32_t rng = 5;
        EXPECT_NEAR (vn::lfoShape ((int) c.form, c.phase, true, value, prev, rng), c.value, 1e-6f)
            << (int) c.form << " " << c.phase;
        // The periodic shapes must leave the random state untouched.
        EXPECT_EQ (rng, 5u) << "periodic shapes draw nothing";
    }
}

TEST (ModulationGlide, TimeConstantAndJump)
{
    const float R = 96000.0f;
    // A glide of zero or less gives coefficient 1, so the pitch jumps straight to its target.
    EXPECT_EQ (vn::glideCoefficient (0.0f, R), 1.0f);
    EXPECT_EQ (vn::glideCoefficient (-0.1f, R), 1.0f);

    struct Case { float glid; double tau; };
    // The glide time constant is 1.5 × glid + 5 ms: 0.5 gives 0.755 s, 1.0 gives 1.505 s and 0.001
    // gives 6.5 ms.
    for (const auto& c : { Case { 0.5f, 0.755 }, Case { 1.0f, 1.505 }, Case { 0.001f, 0.0065 } })
    {
        const float g = vn::glideCoefficient (c.glid, R);
        vn::Voice v;
        v.pitch = 60.0f;
        v.target = 72.0f;
        vn::Params p;
        float sources[numModSources] = {}, src[numModSources], dst[numModDestinations];
        // Enough 32-sample sub-blocks to cover one time constant.
        const int subBlocks = (int) std::lround (c.tau * R / 32.0);
        for (int i = 0; i < subBlocks; ++i)
            vn::modulateSubBlock (p, v, sources, 120.0, R, 32, g, src, dst);
        // After about one time constant, e^-1 ≈ 0.368 of the 12-semitone gap should be left.
        const double expected = std::exp (-subBlocks * 32.0 / (c.tau * R));
        EXPECT_NEAR ((72.0f - v.pitch) / 12.0f, expected, 0.002) << c.glid;
    }
}

TEST (ModulationPitch, Formulas)
{
    vn::Voice v;
    v.pitch = 64.5f;
    float dst[numModDestinations] = {};
    // Base pitch is pitch + bend × range + 12 × dst[pitch]: 64.5 + 0.5 × 2 + 0.5 × 12 = 71.5.
    EXPECT_FLOAT_EQ (vn::basePitch (v, 0.0f, 2, dst), 64.5f);
    EXPECT_FLOAT_EQ (vn::basePitch (v, -1.0f, 12, dst), 52.5f);
    dst[modDst::pitch] = 0.5f;
    EXPECT_FLOAT_EQ (vn::basePitch (v, 0.5f, 2, dst), 71.5f);

    vn::Params::Chamber c;
    c.okt = -1;
    c.semi = 7;
    c.fin = 50.0f;
    dst[modDst::aPitch] = 0.25f;
    dst[modDst::bPitch] = -0.5f;
    // Chamber pitch adds 12 × okt + semi + fin / 100 and 24 × that chamber's pitch destination.
    // Chamber 0 reads aPitch: 0.25 gives +6. Chamber 1 reads bPitch: -0.5 gives -12.
    EXPECT_FLOAT_EQ (vn::chamberPitch (60.0f, c, 0, dst), 60.0f - 12.0f + 7.0f + 0.5f + 6.0f);
    EXPECT_FLOAT_EQ (vn::chamberPitch (60.0f, c, 1, dst), 60.0f - 12.0f + 7.0f + 0.5f - 12.0f);

    // Hz is 440 × 2^((p - 69) / 12): note 81 is one octave up, 880 Hz.
    EXPECT_FLOAT_EQ (vn::pitchToHz (69.0f), 440.0f);
    EXPECT_FLOAT_EQ (vn::pitchToHz (81.0f), 880.0f);
    EXPECT_NEAR (vn::pitchToHz (60.0f), 261.6256f, 1e-3f);
    v.pitch = 84.0f;
    // (84 - 60) / 12 = 2 octaves above middle C.
    EXPECT_FLOAT_EQ (vn::keyTrackOctaves (v), 2.0f);
}

// The amp level starts in release, just above the point where it goes idle. The case's level
// decides whether it gets there in the first or the second 32-sample sub-block. Envelope 2 is
// still in attack, so its level counts how many sub-blocks were stepped before the voice ended.
TEST_F (ModulationVoiceEnd, EndsAtTheEndOfTheFirstSubBlockAfterTheAmpIsIdle)
{
    struct Case { const char* what; float ampLevel; int subBlocksStepped; };
    const Case cases[] = {
        { "idle within the first sub-block", 0.000101f, 1 },
        { "idle within the second sub-block", 0.000125f, 2 },
    };
    for (const auto& c : cases)
    {
        auto s = vt::preparedSynth();
        vn::Params p;
        p.env[0].r = 0.005f; // time constant 1.5 ms: about 0.7 % per sample
        p.env[1] = envelope (1.0f, 1.0f, 1.0f, 1.0f);
        auto& v = s->voices[0];
        v.note = 60;
        v.gate = false;
        v.amp = { envState::release, c.ampLevel, 96000.0f };
        v.env2 = { envState::attack, 0.0f, 96000.0f };

        float sources[numModSources] = {};
        float left[128] = {}, right[128] = {};
        // 128 samples are four 32-sample sub-blocks; the voice must stop early, not run all four.
        s->renderVoice (p, v, *s->bank, sources, 120.0, left, right, 128);

        EXPECT_EQ (v.amp.state, envState::idle) << c.what;
        EXPECT_EQ (v.note, -1) << c.what;
        EXPECT_FALSE (v.gate) << c.what;
        // The rise of envelope 2 per 32-sample step; dividing its level by this gives the number
        // of sub-blocks stepped.
        const float perStep = 32.0f / 96000.0f * 1.08f;
        EXPECT_NEAR (v.env2.level / perStep, (float) c.subBlocksStepped, 0.01f) << c.what;
    }
}

TEST_F (ModulationVoiceEnd, NothingRenderedForNoSamples)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    auto& v = s->voices[0];
    v.note = 60;
    v.amp = { envState::release, 0.00001f, 96000.0f };
    float sources[numModSources] = {};
    float buf[1] = {};
    // With zero samples nothing is stepped, so the voice keeps its note and release state even at
    // this tiny level.
    s->renderVoice (p, v, *s->bank, sources, 120.0, buf, buf, 0);
    EXPECT_EQ (v.note, 60);
    EXPECT_EQ (v.amp.state, envState::release);
}
