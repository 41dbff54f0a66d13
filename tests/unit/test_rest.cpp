// Rest: once the last voice and the effects' tails have died away, blocks are written as silence
// without running the oversampler or the effects. Renders with rest and with it switched off
// (Synth::restAllowed) must agree within -140 dBFS at every sample, and everything heard after
// a rest (a note, a controller, a parameter moved during it) must come out as without it.

#include "core/VindraProcessor.h"
#include "engine/ModRouting.h"
#include "engine/choices/DelayTime.h"
#include "presets/Preset.h"
#include "unit/test_param_support.h"
#include "unit/test_voice_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr float restBound = 1.0e-7f; // -140 dBFS

double dbfs (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-30)); }

using paramtest::setPlain;

/** Something done at a sample of the render: MIDI at that sample, or a knob turned before the block. */
struct Cue
{
    double seconds;
    std::function<void (VindraProcessor&, juce::MidiBuffer&, int offset)> act;
};

Cue midiAt (double seconds, juce::MidiMessage m)
{
    return { seconds, [m] (VindraProcessor&, juce::MidiBuffer& midi, int offset) { midi.addEvent (m, offset); } };
}

Cue knobAt (double seconds, const char* id, float plain)
{
    return { seconds, [id, plain] (VindraProcessor& p, juce::MidiBuffer&, int) { setPlain (p, id, plain); } };
}

Cue noteAt (double seconds, int note) { return midiAt (seconds, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)); }
Cue noteOffAt (double seconds, int note) { return midiAt (seconds, juce::MidiMessage::noteOff (1, note)); }

struct Take
{
    std::vector<float> ch[2];
    std::vector<uint64_t> restedAtCue; // samples rendered at rest when each cue came
    uint64_t rested = 0;
    bool restingAtEnd = false;
};

struct Render
{
    std::function<void (VindraProcessor&)> sound; // sets the sound up before prepare
    std::vector<Cue> cues;                          // in time order
    double seconds = 1.0;
    double rate = 48000.0;
    int block = 512;
};

Take render (const Render& r, bool rest)
{
    VindraProcessor processor;
    r.sound (processor);
    processor.setRateAndBufferSizeDetails (r.rate, r.block);
    processor.prepareToPlay (r.rate, r.block);
    processor.synth.restAllowed = rest;

    Take take;
    const auto total = (int64_t) (r.seconds * r.rate);
    juce::AudioBuffer<float> buffer (2, r.block);
    size_t next = 0;
    for (int64_t done = 0; done < total;)
    {
        const int n = (int) std::min<int64_t> (r.block, total - done);
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (; next < r.cues.size() && (int64_t) (r.cues[next].seconds * r.rate) < done + n; ++next)
        {
            take.restedAtCue.push_back (processor.synth.restedSamples);
            r.cues[next].act (processor, midi, (int) ((int64_t) (r.cues[next].seconds * r.rate) - done));
        }
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            take.ch[c].insert (take.ch[c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
        done += n;
    }
    take.rested = processor.synth.restedSamples;
    take.restingAtEnd = processor.synth.atRest();
    return take;
}

float peakDifference (const Take& a, const Take& b, size_t from = 0)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = from; i < a.ch[c].size(); ++i)
            worst = std::max (worst, std::abs (a.ch[c][i] - b.ch[c][i]));
    return worst;
}

float peak (const Take& t, size_t from = 0)
{
    float p = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = from; i < t.ch[c].size(); ++i)
            p = std::max (p, std::abs (t.ch[c][i]));
    return p;
}

/** Program 0 with every effect up and their mixes moved by the global matrix: the wheel drives
    the reverb, a free-running global LFO the chorus (so the chorus starts and stops during rest). */
void effectsPatch (VindraProcessor& p)
{
    p.applyPreset (0);
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "ch_mix", 0.3f }, { "dl_mix", 0.3f }, { "dl_aterk", 0.15f }, { "dl_tid", (float) vn::DelayTime::eighth }, { "rv_mix", 0.3f }, { "rv_storlek", 0.3f },
             { "lfo1_om", 0.0f }, { "lfo1_synk", 0.0f }, { "lfo1_hast", 0.7f },
             { "m1_kalla", (float) vn::modSrc::modWheel }, { "m1_mal", (float) vn::modDst::reverb }, { "m1_mangd", 0.5f },
             { "m2_kalla", (float) vn::modSrc::lfo1 }, { "m2_mal", (float) vn::modDst::chorus }, { "m2_mangd", 0.4f } })
        setPlain (p, id, value);
}

void dryPatch (VindraProcessor& p) { p.applyPreset (0); }

struct RestTest : vt::WithBank
{
};
} // namespace

// After a note and its tails, the engine comes to rest and writes exact zeros; switched off, it
// never does. Rates and host blocks from the extremes.
TEST_F (RestTest, ComesToRestOnceTheTailsHaveDied)
{
    struct Case
    {
        double rate;
        int block;
    };
    for (const auto& c : { Case { 22050.0, 1 }, Case { 44100.0, 64 }, Case { 48000.0, 512 }, Case { 96000.0, 8192 },
                           Case { 192000.0, 333 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        Render r { effectsPatch, { noteAt (0.0, 60), noteOffAt (0.2, 60) }, 12.0, c.rate, c.block };
        const Take on = render (r, true);
        EXPECT_TRUE (on.restingAtEnd);
        // Once at rest the engine stays there: the last second came out as silence without the chain.
        EXPECT_GE (on.rested, (uint64_t) c.rate);
        EXPECT_EQ (peak (on, on.ch[0].size() - (size_t) on.rested), 0.0f);

        const Take off = render (r, false);
        EXPECT_EQ (off.rested, 0u);
        EXPECT_LE (peakDifference (on, off), restBound) << dbfs (peakDifference (on, off)) << " dBFS";
    }
}

// A rest begins at the same sample whatever blocks the host cuts the time into.
TEST_F (RestTest, BeginsAtTheSameSampleAtEveryBlockSize)
{
    Render r { effectsPatch, { noteAt (0.0, 60), noteOffAt (0.2 + 5.0 / 48000.0, 60) }, 10.0 };
    r.block = 64;
    const uint64_t reference = render (r, true).rested;
    EXPECT_GT (reference, 0u);
    for (int block : { 1, 100, 511, 4096 })
    {
        r.block = block;
        EXPECT_EQ (render (r, true).rested, reference) << "blocks of " << block;
    }
}

// What a rest is left by: a note, a controller, a parameter or program moved during it, then a
// note. Each sounds as without the rest: within -140 dBFS where the effects' tails were zeroed,
// bit for bit on a dry sound, whose filters had settled to zero on their own.
namespace
{
void leaveRest (void (*sound) (VindraProcessor&), bool exact)
{
    constexpr double at = 9.0 + 37.0 / 48000.0; // well into the rest, off the grid
    using juce::MidiMessage;
    struct Case
    {
        const char* what;
        Cue cue; // a note follows 0.1 s later
    };
    const Case cases[] = {
        { "note", noteAt (at, 64) },
        { "mod wheel", midiAt (at, MidiMessage::controllerEvent (1, 1, 127)) },
        { "sustain pedal", midiAt (at, MidiMessage::controllerEvent (1, 64, 127)) },
        { "pitch bend", midiAt (at, MidiMessage::pitchWheel (1, 12000)) },
        { "all sound off", midiAt (at, MidiMessage::allSoundOff (1)) },
        { "cutoff", knobAt (at, "f1_frek", 0.3f) },
        { "master gain", knobAt (at, "master", 6.0f) },
        { "reverb mix", knobAt (at, "rv_mix", 0.9f) },
        { "delay time", knobAt (at, "dl_tid", (float) vn::DelayTime::dottedQuarter) },
        { "delay mix off", knobAt (at, "dl_mix", 0.0f) },
        { "chorus rate", knobAt (at, "ch_hast", 0.9f) },
        { "program", Cue { at, [] (VindraProcessor& p, juce::MidiBuffer&, int) { p.applyPreset (5); } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Render r { sound, { noteAt (0.0, 48), noteOffAt (0.3, 48), c.cue, noteAt (at + 0.1, 55), noteOffAt (at + 0.6, 55) }, at + 3.0 };
        const Take on = render (r, true), off = render (r, false);

        ASSERT_EQ (on.restedAtCue.size(), r.cues.size());
        EXPECT_GT (on.restedAtCue[2], 0u) << "not at rest when the cue came";
        EXPECT_GT (peak (on, (size_t) (at * 48000.0)), 0.01f) << "nothing heard after the cue";
        const float diff = peakDifference (on, off);
        if (exact)
            EXPECT_EQ (diff, 0.0f) << dbfs (diff) << " dBFS";
        else
            EXPECT_LE (diff, restBound) << dbfs (diff) << " dBFS";
    }
}
} // namespace

TEST_F (RestTest, WhatComesDuringRestSoundsAsWithoutOnEffectTails) { leaveRest (effectsPatch, false); }

TEST_F (RestTest, WhatComesDuringRestSoundsAsWithoutOnADrySound) { leaveRest (dryPatch, true); }

// Factory programs with long tails (a big reverb, a long release, echoes fed back, chorus), and a
// dry one: a chord, its tails to rest, and the chord again. Rest or not, the same to -140 dBFS.
TEST_F (RestTest, FactoryTailsComeOutAsWithout)
{
    for (int program : { 0, 78, 108, 116, 196 })
    {
        SCOPED_TRACE (testing::Message() << "program " << program << " " << vn::presets()[(size_t) program].name);
        Render r { [program] (VindraProcessor& p) { p.applyPreset (program); }, {}, 22.5 };
        for (double t : { 0.0, 21.0 })
            for (int note : { 48, 55, 60 })
            {
                r.cues.push_back (noteAt (t, note));
                r.cues.push_back (noteOffAt (t + 0.5, note));
            }
        std::stable_sort (r.cues.begin(), r.cues.end(), [] (const Cue& a, const Cue& b) { return a.seconds < b.seconds; });
        const Take on = render (r, true), off = render (r, false);
        EXPECT_GT (on.restedAtCue[6], 0u) << "not at rest when the chord came again";
        const float diff = peakDifference (on, off);
        EXPECT_LE (diff, restBound) << dbfs (diff) << " dBFS";
    }
}
