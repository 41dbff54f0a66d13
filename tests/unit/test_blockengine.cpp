/*
 * Tests the block engine beneath the processor. It checks how a host block is cut into audio
 * chunks around MIDI events, and how the host's tempo and position are read with defaults and
 * clamps. It also checks how the synth's step sequencer, global LFOs, effect-mix sums, voice
 * count, meter and output ranges behave as chunks render. Tests drive either a whole
 * VindraProcessor through prepareToPlay and processBlock with a fake play head, or a prepared
 * synth directly through process with explicit tempo, position, buffer, start and length. Most are
 * table-driven, each row carrying a label printed on failure.
 */
#include "core/VindraProcessor.h"
#include "engine/HostBlock.h"
#include "engine/Modulation.h"
#include "engine/Rng.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <string>

using BlockEngine = vt::WithBank;

namespace
{
// Each case sets the position, tempo, ppq and playing flag. With hasPosition false, getPosition
// returns an empty optional, like a host that gives no transport info.
struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    juce::Optional<double> bpm, ppq;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        // An empty bpm or ppq stays unset in the info, so readHostTime's fallback for each value
        // is exercised on its own.
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

/** The walk of a block as text: "r<start>+<len>" per chunk and "e<position>" per event. */
std::string walk (const juce::MidiBuffer& midi, int n, int maxChunk)
{
    std::string out;
    // The two callbacks append in the order walkBlock calls them, so the string records how audio
    // runs and events interleave. Every entry ends in a space, which the expected strings include.
    vn::walkBlock (midi, n, maxChunk,
                   [&] (int start, int len) { out += "r" + std::to_string (start) + "+" + std::to_string (len) + " "; },
                   [&] (const juce::MidiMessageMetadata& e) { out += "e" + std::to_string (e.samplePosition) + " "; });
    return out;
}
} // namespace

TEST_F (BlockEngine, ChunkBoundaries)
{
    struct Case
    {
        const char* what;
        int n, maxChunk;
        std::vector<std::pair<int, juce::MidiMessage>> events;
        const char* expected;
    };
    const auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90);
    const auto program = juce::MidiMessage::programChange (1, 3);
    const auto clock = juce::MidiMessage::midiClock();
    // Worked row: 1200 samples with chunks of at most 512 and an event at 1100 give 0+512 and
    // 512+512, then a 76-sample chunk that stops at 1100, the event, then the last 100 samples.
    // Events before the block come before any audio, and events past its end come after the last
    // chunk.
    const Case cases[] = {
        { "no events: whole chunks", 2048, 512, {}, "r0+512 r512+512 r1024+512 r1536+512 " },
        { "remainder chunk", 1000, 512, {}, "r0+512 r512+488 " },
        { "event cuts the chunk", 600, 512, { { 100, on } }, "r0+100 e100 r100+500 " },
        { "ignored kinds cut too", 300, 512, { { 50, program }, { 120, clock } }, "r0+50 e50 r50+70 e120 r120+180 " },
        { "same position: no audio between", 200, 512, { { 80, on }, { 80, program } }, "r0+80 e80 e80 r80+120 " },
        { "long gap before an event is cut by the chunk size", 1200, 512, { { 1100, on } },
          "r0+512 r512+512 r1024+76 e1100 r1100+100 " },
        { "negative position handled first", 100, 512, { { -5, on } }, "e-5 r0+100 " },
        { "position past the end handled last", 100, 512, { { 150, on } }, "r0+100 e150 " },
        { "event at the first sample", 64, 64, { { 0, on } }, "e0 r0+64 " },
    };
    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        // MidiBuffer keeps events at the same position in insertion order, which the "same
        // position" row relies on.
        for (const auto& [pos, m] : c.events)
            midi.addEvent (m, pos);
        EXPECT_EQ (walk (midi, c.n, c.maxChunk), c.expected) << c.what;
    }
}

TEST_F (BlockEngine, HostTempoAndPositionDefaultsAndClamps)
{
    struct Case
    {
        const char* what;
        bool playHead, position;
        juce::Optional<double> bpm, ppq;
        double expectedBpm, expectedPpq;
    };
    // Missing values default to 124 BPM and ppq 0. Tempo is clamped to 30..300, while ppq passes
    // through unclamped (-2 stays -2). NaN and infinity fall back to the defaults.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, 124.0, 0.0 },
        { "no position", true, false, {}, {}, 124.0, 0.0 },
        { "both given", true, true, 98.0, 7.5, 98.0, 7.5 },
        { "tempo only", true, true, 140.0, {}, 140.0, 0.0 },
        { "position only", true, true, {}, 3.0, 124.0, 3.0 },
        { "slow tempo clamped", true, true, 20.0, 1.0, 30.0, 1.0 },
        { "fast tempo clamped", true, true, 400.0, -2.0, 300.0, -2.0 },
        { "non-finite values fall back", true, true, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), 124.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        FakePlayHead head;
        head.hasPosition = c.position;
        head.bpm = c.bpm;
        head.ppq = c.ppq;
        // nullptr stands for a processor with no play head at all.
        const auto t = vn::readHostTime (c.playHead ? &head : nullptr);
        EXPECT_EQ (t.bpm, c.expectedBpm) << c.what;
        EXPECT_EQ (t.ppq, c.expectedPpq) << c.what;
    }
}

TEST_F (BlockEngine, EachSliceRunsAtTheHostPositionOfItsFirstSample)
{
    // 1/32 steps (0.125 beats) at 60 BPM and 48 kHz: one step per 6000 samples. However the host
    // cuts the block, the engine works its control values out at grid points 16 samples apart
    // and where a step begins: a block of 12,288 samples from ppq 0 ends in the cell that starts
    // at 12,272, i.e. beat 0.2557: step 2.
    VindraProcessor proc;
    // Normalised 0 picks the first steg_takt choice, the 1/32 rate the comment above works with.
    proc.apvts.getParameter ("steg_takt")->setValueNotifyingHost (0.0f);
    // The processor is prepared for 4096 samples, but the block is 12,288, so processBlock must
    // render it in several chunks and still land on the right step.
    proc.prepareToPlay (48000.0, 4096);
    FakePlayHead head;
    head.bpm = 60.0;
    head.ppq = 0.0;
    proc.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 12288);
    juce::MidiBuffer midi;
    proc.processBlock (buffer, midi);
    EXPECT_EQ (proc.synth.stepIndex.load(), 2);

    // At 30 BPM a beat is 96,000 samples and a 1/32 step is 12,000. The cell at 12,272 lies at
    // 12,272 / 96,000 = 0.1278 beats, which is past 0.125, so step 1. The ppq is still 0, so this
    // block starts again from the beginning.
    head.bpm = 20.0; // clamped to 30: a step lasts 12,000 samples; the last cell starts at beat 0.1278, step 1
    proc.processBlock (buffer, midi);
    EXPECT_EQ (proc.synth.stepIndex.load(), 1);
    // Detached before head leaves scope, so the processor keeps no dangling pointer.
    proc.setPlayHead (nullptr);
}

TEST_F (BlockEngine, AStepStartsOnItsSampleWithinALongChunk)
{
    // 1/16 steps at 120 BPM: step 1 begins at sample 6000. One 8192-sample chunk from ppq 0 with
    // the sequencer gating VOLYM: silent up to that sample, sounding from it (plus the limiter's 64).
    auto s = vt::preparedSynth (48000.0, 8192);
    auto p = vt::quickParams();
    // Choice 2 is 1/16: 0.25 beats at 120 BPM is 0.125 s, which is 6000 samples at 48 kHz.
    p.steg_takt = 2;
    p.steg_len = 2;
    p.steg_glid = 0.0f;
    // Step 0 at -1 on volume at full amount shuts the gate; step 1 at 0 leaves it open.
    p.steg[0] = -1.0f;
    p.steg[1] = 0.0f;
    p.slot[0] = { vn::modSrc::steps, vn::modDst::volume, 1.0f };
    vt::noteOn (*s, p, 69);
    juce::AudioBuffer<float> out (2, 8192);
    s->process (p, 120.0, 0.0, out, 0, 8192);
    // The limiter's 64-sample look-ahead delays the output, so silence lasts up to sample 6064.
    EXPECT_LT (out.getMagnitude (0, 0, 6000 + 64), 1e-3f);
    EXPECT_GT (out.getMagnitude (0, 6000 + 64, 200), 0.05f);
}

TEST_F (BlockEngine, StepIndexFollowsThePosition)
{
    struct Case { int takt, len; double ppq; int step; };
    // Index is floor(ppq / step length) wrapped into the length. For example, 3.9 / 0.25 = 15.6
    // gives 15, and 4.0 gives 16, which wraps to 0. With length 5, 15 wraps to 0. The position
    // -0.1 gives -0.4, so floor is -1, which wraps to 15. Quarter steps at 6.5 give 6, and 6 mod 4
    // is 2.
    const Case cases[] = {
        { 2, 16, 3.9, 15 },
        { 2, 16, 4.0, 0 },
        { 2, 5, 3.9, 0 },
        { 2, 16, -0.1, 15 },
        { 5, 4, 6.5, 2 },   // quarter steps
        { 0, 1, 123.4, 0 },
        { 2, 99, 3.9, 15 }, // length clamped to 16
        { 2, 0, 3.9, 0 },   // length clamped to 1
    };
    for (const auto& c : cases)
    {
        auto s = vt::preparedSynth();
        vn::Params p;
        p.steg_takt = c.takt;
        p.steg_len = c.len;
        p.steg_glid = 0.0f;
        for (int i = 0; i < 16; ++i)
            p.steg[i] = (float) i / 16.0f;
        juce::AudioBuffer<float> out (2, 64);
        s->process (p, 120.0, c.ppq, out, 0, 64);
        EXPECT_EQ (s->stepIndex.load(), c.step) << c.ppq << " len " << c.len;
        EXPECT_EQ (s->stepValue.load(), p.steg[c.step]) << "no glide: jumps to the step's value";
    }
}

TEST_F (BlockEngine, StepGlideCompoundsOverChunks)
{
    vn::Params p;
    p.steg[0] = 1.0f;
    p.steg_glid = 0.5f;
    juce::AudioBuffer<float> out (2, 512);

    auto one = vt::preparedSynth();
    one->process (p, 120.0, 0.0, out, 0, 512);
    auto two = vt::preparedSynth();
    // Both halves are given ppq 0, so both stay in step 0. Two 256-sample decays multiply to
    // exp(-512/τ), the same as one 512-sample chunk.
    two->process (p, 120.0, 0.0, out, 0, 256);
    two->process (p, 120.0, 0.0, out, 0, 256);
    // T = 0.25 beats x 0.5 x 60 / 120 + 0.002 = 0.0645 s
    const float expected = 1.0f - std::exp (-512.0f / (0.0645f * 48000.0f));
    EXPECT_NEAR (one->stepValue.load(), expected, 1e-6f);
    EXPECT_NEAR (two->stepValue.load(), expected, 1e-6f);
}

TEST_F (BlockEngine, SyncedGlobalLfoStandsStillWithTheTransport)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    p.lfo[0].form = (int32_t) vn::LfoShape::sampleAndHold;
    // A one-beat period makes the phase the fractional part of the beat position: ppq 2.25 gives
    // 0.25.
    p.lfo[0].synk = 7; // one beat
    juce::AudioBuffer<float> out (2, 256);
    for (int i = 0; i < 50; ++i)
        s->process (p, 120.0, 2.25, out, 0, 256, false);
    EXPECT_EQ (s->globalLfoPhase[0], 0.25f);
    EXPECT_EQ (s->globalLfoValue[0], 0.0f) << "a position that does not move never wraps";
    // Moving from 2.25 to 3.1 crosses beat 3, so the phase wraps and a value is drawn.
    s->process (p, 120.0, 3.1, out, 0, 256, false);
    EXPECT_NE (s->globalLfoValue[0], 0.0f) << "moving on past the beat wraps the phase and draws";
}

TEST_F (BlockEngine, FreeSampleAndHoldDrawsWhenThePhaseWraps)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    p.lfo[0].form = (int32_t) vn::LfoShape::sampleAndHold;
    p.lfo[0].synk = 0;
    p.lfo[0].hast = 1.0f;
    juce::AudioBuffer<float> out (2, 512);

    int chunks = 0;
    // The 200-chunk cap stops the loop if the LFO never draws.
    while (s->globalLfoValue[0] == 0.0f && chunks < 200)
    {
        s->process (p, 120.0, 0.0, out, 0, 512);
        ++chunks;
    }
    // At hast 1.0 the phase gains 512/48000 per chunk. One cycle takes 93.75 chunks, so the wrap
    // falls in chunk 94.
    EXPECT_EQ (chunks, 94) << "512 / 48000 per chunk: the phase first wraps in chunk 94";
    // The expected state is one lowbias32 step from LFO 1's seed expression. The value maps the
    // top 24 bits of that state onto [-1, 1): (rng >> 8) / 2^24 lies in [0, 1), then doubled and
    // shifted down by 1.
    const uint32_t rng = lowbias32 (11u + 0x9E37u);
    EXPECT_EQ (s->globalLfoRng[0], rng);
    EXPECT_FLOAT_EQ (s->globalLfoValue[0], 2.0f * (float) (rng >> 8) / 16777216.0f - 1.0f);
    // LFO 2's state is still its own starting value: LFO 1's draw did not advance it.
    EXPECT_EQ (s->globalLfoRng[1], 22u) << "LFO 2 draws from its own chain";
}

TEST_F (BlockEngine, EffectMixSumsTakeGlobalSourcesOnly)
{
    namespace modDst = vn::modDst;
    namespace modSrc = vn::modSrc;
    struct Case { const char* what; int source, target; float amount; bool lfoRestarts; float reverb; };
    // Only global sources count: LFO 1 at 0.5 × 0.8 = 0.4, and macro 8 at -1 × 0.25 = -0.25. A
    // restarting LFO (om set) and the per-voice ENV 2 and velocity add nothing.
    const Case cases[] = {
        { "LFO 1 reaches the reverb", modSrc::lfo1, modDst::reverb, 0.5f, false, 0.5f * 0.8f },
        { "restarting LFO 1 does not", modSrc::lfo1, modDst::reverb, 0.5f, true, 0.0f },
        { "ENV 2 never does", modSrc::env2, modDst::reverb, 1.0f, false, 0.0f },
        { "velocity never does", modSrc::velocity, modDst::reverb, 1.0f, false, 0.0f },
        { "macro 8 does", modSrc::macro8, modDst::reverb, -1.0f, false, -0.25f },
        { "step sequencer does", modSrc::steps, modDst::reverb, 1.0f, false, 0.3f },
        { "other targets are not effect mixes", modSrc::macro8, modDst::noise, 1.0f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        vn::Params p;
        p.lfo[0].om = c.lfoRestarts;
        p.slot[4] = { c.source, c.target, c.amount };
        // Mod wheel 0.6 × 0.5 gives the chorus 0.3 in every row.
        p.slot[9] = { modSrc::modWheel, modDst::chorus, 0.5f }; // always counted
        float sources[vn::numModSources] = {};
        sources[modSrc::env2] = sources[modSrc::velocity] = 1.0f;
        sources[modSrc::lfo1] = 0.8f;
        sources[modSrc::steps] = 0.3f;
        sources[modSrc::modWheel] = 0.6f;
        sources[modSrc::macro8] = 0.25f;
        // Left uninitialised on purpose: the loop below proves effectMixSums writes zero to every
        // destination below chorus.
        float sums[vn::numModDestinations];
        vn::effectMixSums (p, sources, sums);
        EXPECT_FLOAT_EQ (sums[modDst::reverb], c.reverb) << c.what;
        EXPECT_FLOAT_EQ (sums[modDst::chorus], 0.3f) << c.what;
        for (int d = 0; d < modDst::chorus; ++d)
            EXPECT_EQ (sums[d], 0.0f) << c.what;
    }
}

TEST_F (BlockEngine, VoicesFinishingInAChunkAreStillCounted)
{
    auto s = vt::preparedSynth (48000.0, 4096);
    auto p = vt::quickParams();
    vt::noteOn (*s, p, 60);
    vt::noteOn (*s, p, 64);
    vt::run (*s, p, 0.05);
    vt::noteOff (*s, p, 60);
    vt::noteOff (*s, p, 64);
    juce::AudioBuffer<float> out (2, 4096);
    s->process (p, 120.0, 0.0, out, 0, 4096);
    // Both notes are already freed (note -1), yet the count is 2, because it covers voices that
    // sounded at any point in the chunk.
    EXPECT_EQ (s->voiceCount.load(), 2);
    EXPECT_EQ (s->voices[0].note, -1);
    EXPECT_EQ (s->voices[1].note, -1);
    s->process (p, 120.0, 0.0, out, 0, 64);
    // The next chunk, even a short one, starts with no voices, so the count drops to 0.
    EXPECT_EQ (s->voiceCount.load(), 0);
}

TEST_F (BlockEngine, NothingHappensBeforePrepare)
{
    vn::Synth s;
    vn::Params p;
    p.steg[0] = 1.0f;
    juce::AudioBuffer<float> out (2, 64);
    out.setSample (0, 3, 0.5f);
    s.meterLevel = 0.7f;
    // Before prepare, process leaves the buffer, meter and step value untouched.
    s.process (p, 120.0, 0.0, out, 0, 64);
    EXPECT_EQ (out.getSample (0, 3), 0.5f);
    EXPECT_EQ (s.meterLevel.load(), 0.7f);
    EXPECT_EQ (s.stepValue.load(), 0.0f);
}

TEST_F (BlockEngine, MeterFallsByAFactorPerChunkWhenSilent)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    juce::AudioBuffer<float> out (2, 100);
    s->meterLevel = 1.0f;
    s->process (p, 120.0, 0.0, out, 0, 100);
    s->process (p, 120.0, 0.0, out, 0, 10);
    // Silent chunks scale the meter by 0.9 each, whatever their length: 1 × 0.9 × 0.9 = 0.81 after
    // chunks of 100 and 10 samples.
    EXPECT_FLOAT_EQ (s->meterLevel.load(), 0.81f);
}

TEST_F (BlockEngine, ProcessWritesOnlyItsOwnRangeAndChannels)
{
    auto s = vt::preparedSynth();
    vn::Params p;
    juce::AudioBuffer<float> out (3, 300);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), 0.25f, 300);
    // Only samples 100..149 on channels 0 and 1 are written; the neighbours keep 0.25.
    s->process (p, 120.0, 0.0, out, 100, 50);
    EXPECT_EQ (out.getSample (0, 99), 0.25f);
    EXPECT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_EQ (out.getSample (1, 149), 0.0f);
    EXPECT_EQ (out.getSample (1, 150), 0.25f);
    EXPECT_EQ (out.getSample (2, 120), 0.25f) << "a third channel is not touched";

    // A chunk longer than prepared for is rendered in pieces, every sample written.
    juce::AudioBuffer<float> longer (2, 1500);
    juce::FloatVectorOperations::fill (longer.getWritePointer (1), 0.25f, 1500);
    s->process (p, 120.0, 0.0, longer, 0, 1500);
    EXPECT_EQ (longer.getMagnitude (1, 0, 1500), 0.0f);

    juce::AudioBuffer<float> mono (1, 64);
    // A one-channel buffer is accepted as well.
    s->process (p, 120.0, 0.0, mono, 0, 64);
    EXPECT_EQ (mono.getMagnitude (0, 64), 0.0f);
}

TEST_F (BlockEngine, AnyRateAndBlockSizeStaysFinite)
{
    for (double rate : { 22050.0, 44100.0, 192000.0 })
        for (int block : { 1, 64, 8192 })
        {
            VindraProcessor proc;
            proc.prepareToPlay (rate, block);
            // Chunks are never smaller than 64 samples, so a block size of 1 still prepares for
            // 64.
            EXPECT_EQ (proc.maxChunk, std::max (block, 64));
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            for (int i = 0; i < 3; ++i)
            {
                proc.processBlock (buffer, midi);
                // Cleared after the first block, so the note is played once and is still held
                // after three blocks, leaving one voice.
                midi.clear();
                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < block; ++k)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, k))) << rate << " " << block;
            }
            EXPECT_EQ (proc.synth.voiceCount.load(), 1);
        }
}

TEST_F (BlockEngine, MonoHostGetsTheLeftOutputScaled)
{
    // Two identical instances play the same note; one renders into a stereo buffer, one into mono.
    VindraProcessor stereo, mono;
    for (auto* p : { &stereo, &mono })
        p->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> two (2, 256), one (1, 256);
    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer midi;
        // Both processors get the same MIDI buffer, so their voices start on the same sample.
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 3);
        stereo.processBlock (two, midi);
        mono.processBlock (one, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ (one.getSample (0, i), two.getSample (0, i) * 0.7f) << block << " " << i;
    }
}
