/*
 * Tests what vn::Synth::startVoice sets and leaves alone on a single voice, depending on whether
 * the voice is idle, still sounding or continued legato, and what prepare resets. In the calls,
 * the fifth argument asks for legato and the sixth for glide. Each test starts from a fresh Synth,
 * so the first start sees the random generators in their initial state. The exact expected randoms
 * and phases therefore pin down the order and seeding of every draw.
 */
#include "test_voice_support.h"

#include <gtest/gtest.h>

using VoiceStart = vt::WithBank;

namespace
{
using vn::envState;

// Default params with the unison counts of both chambers and whether both LFOs restart when a note
// starts.
vn::Params unisonParams (int aUni, int bUni, bool restartLfos)
{
    vn::Params p;
    p.chamber[0].uni = aUni;
    p.chamber[1].uni = bUni;
    p.lfo[0].om = p.lfo[1].om = restartLfos;
    return p;
}
} // namespace

TEST_F (VoiceStart, FirstNotesGiveTheKnownRandomValuesAndPhases)
{
    vn::Synth s;
    const auto p = unisonParams (2, 7, true);
    auto& v = s.voices[3];
    // The synth numbers note starts, not slots: this start gives age 1 and the next, on another
    // voice, age 2.
    s.startVoice (p, v, 60, 0.5f, false, false);

    EXPECT_EQ (v.age, 1u);
    EXPECT_NEAR (v.random, -0.1459285f, 1e-6f);
    // With more than one unison voice, all seven phase slots of a chamber get a random start, even
    // when chamber A uses only two.
    const double a[] = { 0.2578462, 0.0819918, 0.0487654, 0.5987981, 0.5136049, 0.3766752, 0.2128512 };
    const double b[] = { 0.7261301, 0.4192853, 0.9801436, 0.3193808, 0.0904419, 0.4313506, 0.7984548 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR (v.phaseA[i], a[i], 1e-6) << i;
        EXPECT_NEAR (v.phaseB[i], b[i], 1e-6) << i;
    }
    // LFOs that restart draw fresh random states.
    EXPECT_EQ (v.lfoRng[0], 0x688990C0u);
    EXPECT_EQ (v.lfoRng[1], 0xD1132181u);

    s.startVoice (p, s.voices[4], 62, 0.5f, false, false);
    EXPECT_NEAR (s.voices[4].random, 0.3453614f, 1e-6f);
    EXPECT_EQ (s.voices[4].age, 2u);
}

TEST_F (VoiceStart, SingleOscillatorStartsAtPhaseZero)
{
    vn::Synth s;
    auto& v = s.voices[0];
    // Phases are preset to a non-zero value to show that startVoice writes zero for a single
    // oscillator.
    for (auto& ph : v.phaseA)
        ph = 0.7;
    for (auto& ph : v.phaseB)
        ph = 0.7;
    s.startVoice (unisonParams (1, 1, false), v, 60, 1.0f, false, false);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (v.phaseA[i], 0.0);
        EXPECT_EQ (v.phaseB[i], 0.0);
    }
    EXPECT_EQ (v.lfoRng[0], 1u) << "LFOs that do not restart keep their random state";
    EXPECT_EQ (v.lfoRng[1], 2u);
}

TEST_F (VoiceStart, FromIdleSetsEverythingItOwns)
{
    vn::Synth s;
    auto& v = s.voices[0];
    // These fields are set to values a start would not leave, to tell fields that are reset from
    // fields that are left alone.
    v.sustained = true;
    v.hubPhase = 0.4;
    v.lastB = 0.3f;
    v.amp.level = 0.2f;
    v.lfoPhase[0] = 0.6f;
    v.lfoValue[0] = 0.25f;
    v.noiseRng = 1234u;
    v.prevDst[5] = 0.5f;
    auto p = unisonParams (3, 1, true);
    p.glid = 0.5f;
    s.startVoice (p, v, 72, 0.25f, false, true);

    EXPECT_EQ (v.note, 72);
    EXPECT_EQ (v.velocity, 0.25f);
    EXPECT_TRUE (v.gate);
    EXPECT_FALSE (v.sustained);
    EXPECT_EQ (v.pitch, 72.0f) << "an idle voice starts at its own note even with glide";
    EXPECT_EQ (v.target, 72.0f);
    EXPECT_EQ (v.hubPhase, 0.0);
    EXPECT_EQ (v.lastB, 0.0f);
    EXPECT_EQ (v.lfoPhase[0], 0.0f);
    EXPECT_EQ (v.lfoValue[0], 0.25f) << "restarting LFOs keep their last random value";
    EXPECT_EQ (v.noiseRng, 1234u);
    EXPECT_EQ (v.prevDst[5], 0.5f);
    for (const auto* e : { &v.amp, &v.env2, &v.env3 })
        EXPECT_EQ (e->state, envState::attack);
    EXPECT_EQ (v.amp.level, 0.2f) << "levels are not touched";
}

// Retriggering a voice that is still sounding draws a new random value and keeps its phases, hub
// and filter input. Its envelopes return to attack from their current levels.
TEST_F (VoiceStart, RetriggerOfASoundingVoiceKeepsItsRunningState)
{
    vn::Synth s;
    auto p = unisonParams (3, 3, false);
    auto& v = s.voices[0];
    s.startVoice (p, v, 60, 1.0f, false, false);
    v.amp = { envState::release, 0.4f, 96000.0f };
    v.env2 = { envState::sustain, 0.6f, 96000.0f };
    v.hubPhase = 0.3;
    v.lastB = 0.2f;
    v.phaseA[1] = 0.123;
    const float oldRandom = v.random;

    p.glid = 0.0f;
    s.startVoice (p, v, 64, 1.0f, false, true);
    EXPECT_NE (v.random, oldRandom);
    EXPECT_EQ (v.phaseA[1], 0.123);
    EXPECT_EQ (v.hubPhase, 0.3);
    EXPECT_EQ (v.lastB, 0.2f);
    EXPECT_EQ (v.pitch, 64.0f) << "glid 0 jumps even when glide is asked for";
    EXPECT_EQ (v.amp.state, envState::attack);
    EXPECT_EQ (v.amp.level, 0.4f);
    EXPECT_EQ (v.env2.state, envState::attack);

    // With glide and a non-zero glid, a sounding voice keeps its pitch, here 64, and only its
    // target moves to 67.
    p.glid = 0.2f;
    s.startVoice (p, v, 67, 1.0f, false, true);
    EXPECT_EQ (v.pitch, 64.0f) << "a sounding voice glides from where it is";
    EXPECT_EQ (v.target, 67.0f);
}

// Legato takes the new note, velocity and pitch but keeps the random value and phases. An envelope
// still in decay carries on; one in release or idle restarts its attack from its level.
TEST_F (VoiceStart, LegatoContinuesRunningEnvelopes)
{
    vn::Synth s;
    vn::Params p;
    auto& v = s.voices[0];
    s.startVoice (p, v, 60, 1.0f, false, false);
    v.amp = { envState::decay, 0.8f, 96000.0f };
    v.env2 = { envState::release, 0.3f, 96000.0f };
    v.env3 = { envState::idle, 0.0f, 96000.0f };
    v.phaseA[0] = 0.5;
    const float random = v.random;

    s.startVoice (p, v, 65, 0.5f, true, false);
    EXPECT_EQ (v.note, 65);
    EXPECT_EQ (v.velocity, 0.5f);
    // Age still counts a legato start.
    EXPECT_EQ (v.age, 2u);
    EXPECT_EQ (v.pitch, 65.0f);
    EXPECT_EQ (v.random, random);
    EXPECT_EQ (v.phaseA[0], 0.5);
    EXPECT_EQ (v.amp.state, envState::decay);
    EXPECT_EQ (v.amp.level, 0.8f);
    EXPECT_EQ (v.env2.state, envState::attack);
    EXPECT_EQ (v.env2.level, 0.3f);
    EXPECT_EQ (v.env3.state, envState::attack);
}

// prepare at 96000 Hz gives an oversampled rate of 192000, twice the host rate. Voices get idle
// envelopes at level 0 and the new rate, and note -1. Gate and age are left as they were.
TEST_F (VoiceStart, PrepareResetsOnlyTheVoiceSetUp)
{
    auto s = vt::preparedSynth (44100.0, 100);
    vn::Params p;
    s->startVoice (p, s->voices[2], 60, 1.0f, false, false);
    s->voices[2].amp.level = 0.5f;
    s->prepare (96000.0, 32);

    const auto& v = s->voices[2];
    EXPECT_EQ (s->oversampledRate, 192000.0f);
    EXPECT_EQ (v.note, -1);
    EXPECT_TRUE (v.gate);
    EXPECT_EQ (v.age, 1u);
    for (const auto* e : { &v.amp, &v.env2, &v.env3 })
    {
        EXPECT_EQ (e->state, envState::idle);
        EXPECT_EQ (e->level, 0.0f);
        EXPECT_EQ (e->sampleRate, 192000.0f);
    }
    // One-pole coefficient for 300 Hz at the oversampled rate: 1 - exp(-2π·300/192000) ≈ 0.00977.
    EXPECT_NEAR (v.noiseLowCoef, 1.0f - std::exp (-2.0f * 3.14159265f * 300.0f / 192000.0f), 1e-6f);
    EXPECT_EQ (s->workBuffer.getNumSamples(), 32);
}
