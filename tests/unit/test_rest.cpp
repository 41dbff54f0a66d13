// Rest: once the last voice and the effects' tails have died away, blocks are written as silence
// without running the oversampler or the effects. Renders with rest and with it switched off
// (Synth::restAllowed) must agree within -140 dBFS at every sample, and everything heard after
// a rest (a note, a controller, a parameter moved during it) must come out as without it.

#include "core/VindraProcessor.h"
#include "engine/ModRouting.h"
#include "engine/choices/DelayTime.h"
#include "engine/choices/LfoShape.h"
#include "engine/choices/LfoSync.h"
#include "engine/choices/StepRate.h"
#include "engine/FxChorus.h"
#include "engine/FxCommon.h"
#include "engine/FxRestLook.h"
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
    bool rolling = false; // the host's transport plays at 120 BPM from position 0
};

/** A transport that plays, its position set before each block. */
struct RollingPlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

Take render (const Render& r, bool rest)
{
    VindraProcessor processor;
    r.sound (processor);
    processor.setRateAndBufferSizeDetails (r.rate, r.block);
    processor.prepareToPlay (r.rate, r.block);
    processor.synth.restAllowed = rest;
    RollingPlayHead head;
    if (r.rolling)
        processor.setPlayHead (&head);

    Take take;
    const auto total = (int64_t) (r.seconds * r.rate);
    juce::AudioBuffer<float> buffer (2, r.block);
    size_t next = 0;
    for (int64_t done = 0; done < total;)
    {
        const int n = (int) std::min<int64_t> (r.block, total - done);
        buffer.setSize (2, n, false, false, true);
        head.ppq = (double) done / r.rate * 2.0;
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

void setAll (VindraProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setPlain (p, id, value);
}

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

// What rest moves on without working out the values nobody hears: the step sequencer's glide, the
// global LFOs' phases and random draws, free and tempo-synced, with the transport standing and
// rolling. A dry sound they modulate sounds after the rest bit for bit as without it.
TEST_F (RestTest, GlobalSourcesRunOnThroughTheRest)
{
    using vn::modSrc::Source;
    using vn::modDst::Destination;
    struct Case
    {
        const char* what;
        std::function<void (VindraProcessor&)> sources;
        const char* knob; // turned during the rest, half a second before the note
        float value;
    };
    const auto route = [] (VindraProcessor& p, Source source, Destination destination, float amount)
    { setAll (p, { { "m1_kalla", (float) source }, { "m1_mal", (float) destination }, { "m1_mangd", amount } }); };
    const Case cases[] = {
        { "step sequencer gliding into the cutoff", [&] (VindraProcessor& p)
          {
              setAll (p, { { "steg_len", 5.0f }, { "steg_takt", (float) vn::StepRate::quarter }, { "steg_glid", 1.0f }, { "steg_1", 1.0f },
                           { "steg_2", -0.7f }, { "steg_3", 0.3f }, { "steg_4", -0.2f }, { "steg_5", 0.9f } });
              route (p, vn::modSrc::steps, vn::modDst::f1Cutoff, 0.8f);
          }, "steg_1", -1.0f }, // still gliding when the note comes
        { "free sample-and-hold LFO on the pitch", [&] (VindraProcessor& p)
          {
              setAll (p, { { "lfo1_om", 0.0f }, { "lfo1_synk", 0.0f }, { "lfo1_hast", 7.3f }, { "lfo1_form", (float) vn::LfoShape::sampleAndHold } });
              route (p, vn::modSrc::lfo1, vn::modDst::pitch, 0.5f);
          }, "lfo1_hast", 3.1f },
        { "synced smooth random LFO on the cutoff", [&] (VindraProcessor& p)
          {
              setAll (p, { { "lfo2_om", 0.0f }, { "lfo2_synk", (float) vn::LfoSync::sixteenthTriplet },
                           { "lfo2_form", (float) vn::LfoShape::smoothRandom } });
              route (p, vn::modSrc::lfo2, vn::modDst::f1Cutoff, 0.7f);
          }, "lfo2_synk", (float) vn::LfoSync::eighth },
    };
    constexpr double at = 9.0 + 37.0 / 48000.0;
    for (const bool rolling : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << (rolling ? ", transport rolling" : ", transport standing"));
            Render r { [&c] (VindraProcessor& p) { p.applyPreset (0); c.sources (p); },
                       { noteAt (0.0, 48), noteOffAt (0.3, 48), knobAt (at - 0.5, c.knob, c.value), noteAt (at, 55),
                         noteOffAt (at + 0.5, 55) }, at + 1.0 };
            r.rolling = rolling;
            const Take on = render (r, true), off = render (r, false);
            EXPECT_GT (on.restedAtCue[2], 0u) << "not at rest when the knob turned";
            const float diff = peakDifference (on, off);
            EXPECT_EQ (diff, 0.0f) << dbfs (diff) << " dBFS";
        }
}

// The chorus sweep, moved on at rest in a few steps, lands where the sample-by-sample sweep of a
// chorus fed silence does, bit for bit: from phases in every power of two, at rates from the
// slowest to the fastest, over spans from one sample to many cycles, and with steps that fall
// half-way between two of the phase's neighbours.
TEST (RestChorus, SweepMovedAtRestLandsOnTheSameBits)
{
    struct Case
    {
        float rate, hast;
    };
    const Case cases[] = { { 48000.0f, 0.5f }, { 44100.0f, 0.1f }, { 192000.0f, 5.0f }, { 22050.0f, 3.7f },
                           { 96000.0f, 0.01f }, { 192000.0f, 0.001f }, { 65536.0f, 3.0f / 1024.0f } }; // the last two: steps that round to nothing near 1, and of 1.5 spacings there
    for (const auto& c : cases)
        for (float start : { 0.0f, 1.0e-30f, 1.0e-6f, 0.0625f, 0.49999997f, 0.5f, 0.7f, 0.99999994f })
            for (int n : { 1, 3, 64, 1000, 48000 })
            {
                SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.hast << " Hz sweep from " << start << " over " << n);
                vn::Params params;
                params.ch_hast = c.hast;
                vn::fx::Chorus skipped, run;
                for (auto* chorus : { &skipped, &run })
                {
                    chorus->prepare (c.rate);
                    chorus->set (params, vn::dsp::Ramp::steady (0.5f));
                    chorus->phase = start;
                }
                skipped.skip (n);
                std::vector<float> L ((size_t) n), R ((size_t) n);
                run.process (L.data(), R.data(), n);
                EXPECT_EQ (skipped.phase, run.phase);
            }
}

// The look at a line, spread over slices while the line is written, ends with what one look at
// its end would find: a loud value counts while the line still holds it, whether it was there when
// the look began (ahead of the writer or behind it) or written during the look, and no longer once
// written over. Lines longer than a slice's share and shorter, the writer still or moving.
TEST (RestLook, EndsSeeingWhatOneLookAtItsEndWould)
{
    constexpr float level = 1.0e-8f, loud = 1.0e-6f, quiet = 1.0e-9f;
    constexpr int none = -1;
    for (const int length : { 4000, 100000 }) // rings of 4096 and 131072
        for (const int perSlice : { 0, 1, 100, 256 })
            for (const int slicesAfter : { 0, 20, 42 })
                for (const int heldAt : { none, 0, 5, 300, 4095, 70000, 131071 }) // order from the writer when the look begins
                    for (const int writtenAt : { none, 0, 3, 255, 2000 }) // write index since it began
                    {
                        SCOPED_TRACE (testing::Message() << "ring for " << length << ", " << perSlice << " per slice, " << slicesAfter
                                                         << " slices after, held at " << heldAt << ", written at " << writtenAt);
                        vn::Ring ring;
                        ring.prepare (length);
                        if (heldAt >= (int) ring.buf.size())
                            continue;
                        std::fill (ring.buf.begin(), ring.buf.end(), quiet);
                        ring.write = 777u & ring.mask;
                        if (heldAt != none)
                            ring.at ((int64_t) ring.write + heldAt) = loud;

                        vn::fx::RestLook look;
                        look.add (ring, vn::fx::RestLook::delay);
                        look.begin (level);
                        int written = 0, after = 0;
                        for (bool seen = false; ! seen || after++ < slicesAfter;)
                        {
                            for (int i = 0; i < perSlice; ++i, ++written)
                                vn::fx::push (ring, written == writtenAt ? loud : 0.0f);
                            seen = look.step();
                        }
                        EXPECT_EQ (look.loud (vn::fx::RestLook::delay), ! vn::fx::allBelow (ring.buf.data(), ring.buf.size(), level));
                    }
}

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

// What tap() reads lies within tapSpan(): every slot outside the span holds 1, every slot inside
// 0, and tap() reads 0. Rings small and large (where the position formed in float rounds to a
// sixteenth of a sample), writers anywhere, distances whole, a hair either side of whole, and
// fractional.
TEST (RestWake, TapReadsWithinItsSpan)
{
    for (const int length : { 1000, 40000, 1000000 })
    {
        vn::Ring ring;
        ring.prepare (length);
        const auto size = (int64_t) ring.buf.size();
        for (const uint32_t write : { 0u, 1u, 777u, (uint32_t) size / 2 + 3, (uint32_t) size - 1 })
            for (const float whole : { 1.0f, 2.0f, 37.0f, 1000.0f, 0.3f * (float) size, (float) size - 3.0f })
                for (const float distance : { whole, std::nextafter (whole, 0.0f), std::nextafter (whole, 1.0e9f), whole + 0.25f, whole + 0.5f,
                                              whole + 0.999f })
                {
                    const vn::fx::ReadSpan span = vn::fx::tapSpan (ring, distance, distance);
                    if (span.nearest < 0 || span.farthest >= size)
                        continue;
                    SCOPED_TRACE (testing::Message() << "ring of " << size << ", writer at " << write << ", distance " << distance);
                    std::fill (ring.buf.begin(), ring.buf.end(), 1.0f);
                    ring.write = write;
                    for (int64_t d = span.nearest; d <= span.farthest; ++d)
                        ring.at ((int64_t) write - d) = 0.0f;
                    EXPECT_EQ (vn::fx::tap (ring, distance), 0.0f);
                }
    }
}

// The lines' values that count as zero (stale) against a model of what the ring holds: a rest
// zeroes a share per slice while the writer moves over them; a wake (at several points of that
// zeroing) lets the writer write fresh values; every read, its span cleared first, finds what
// the model holds, reads that jump far back included; background shares never touch a fresh value;
// a second rest counts the ring stale again, and a second wake with no rest between keeps what
// was fresh. Once nothing is due, the ring holds exactly the model.
TEST (RestWake, StaleValuesReadAsZeroAndFreshOnesAreKept)
{
    using Order = vn::fx::StaleLines::Order;
    struct Case
    {
        int restShares;   // zeroing shares before the wake
        size_t share;     // values per share
        Order order;
        bool restAgain;   // a rest comes before the zeroing after the wake is done
    };
    const Case cases[] = { { 0, 100, Order::readThenWrite, false }, { 3, 100, Order::writeThenRead, false }, { 20, 100, Order::readThenWrite, true },
                           { 40, 100, Order::writeThenRead, true }, { 1, 700, Order::readThenWrite, true }, { 5, 3000, Order::writeThenRead, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.restShares << " shares of " << c.share << " before the wake, "
                                         << (c.order == Order::readThenWrite ? "read then write" : "write then read")
                                         << (c.restAgain ? ", a second rest" : ""));
        vn::Ring ring, other;
        ring.prepare (4000); // 4096
        other.prepare (100);
        const auto size = (int64_t) ring.buf.size();
        std::vector<float> model ((size_t) size);
        vn::fx::StaleLines stale;
        stale.add (other);
        stale.add (ring);
        uint32_t rng = 12345u;
        const auto random = [&rng] (int below) { rng = rng * 1664525u + 1013904223u; return (int) ((rng >> 8) % (uint32_t) below); };

        const auto rest = [&]
        {
            for (size_t i = 0; i < model.size(); ++i)
                ring.buf[i] = (float) (i + 1); // stale: not zero, and the model says zero
            std::fill (model.begin(), model.end(), 0.0f);
            stale.zeroLater (ring);
            for (int s = 0; s < c.restShares; ++s)
            {
                vn::fx::skip (ring, random (300)); // the writer moves over silence at rest
                stale.zeroStep (c.share);
            }
            stale.wake();
        };
        const auto expectFreshKept = [&]
        {
            for (size_t i = 0; i < model.size(); ++i)
                if (model[i] != 0.0f)
                {
                    ASSERT_EQ (ring.buf[i], model[i]) << "fresh value zeroed at " << i;
                }
        };

        rest();
        float value = 1.0e6f;
        for (int chunk = 0; chunk < 400; ++chunk)
        {
            if (c.restAgain && chunk == 30)
                rest();
            if (chunk == 60)
                stale.wake(); // no rest between: nothing changes
            const int n = 1 + random (64);
            const int64_t far = chunk % 7 == 3 ? size - 1 : 1 + random (chunk % 2 == 0 ? 300 : (int) size - 70);
            const vn::fx::ReadSpan span { std::max<int64_t> (1, far - random (40)), far };
            stale.clearForRead (ring, span, n, c.order);
            for (int i = 0; i < n; ++i)
            {
                const auto push = [&]
                {
                    model[ring.write] = value;
                    vn::fx::push (ring, value);
                    value += 1.0f;
                };
                if (c.order == Order::writeThenRead)
                    push();
                for (int64_t d = span.nearest; d <= span.farthest; ++d)
                {
                    const size_t at = (size_t) (((int64_t) ring.write - d) & (size - 1));
                    ASSERT_EQ (ring.buf[at], model[at]) << "chunk " << chunk << ", sample " << i << ", " << d << " behind";
                }
                if (c.order == Order::readThenWrite)
                    push();
            }
            if (chunk % 3 == 0)
                stale.zeroStep ((size_t) (1 + random (200)));
            expectFreshKept();
        }
        for (int s = 0; s < 1000 && stale.due(); ++s)
            stale.zeroStep (c.share);
        EXPECT_FALSE (stale.due());
        EXPECT_FALSE (stale.wakeUnfinished());
        EXPECT_TRUE (std::equal (model.begin(), model.end(), ring.buf.begin()));
    }
}

// A wake before the lines are zeroed: they are zeroed a share per slice and, before each chunk,
// where the chain reads them, so the output is bit for bit what it would be had the wake zeroed
// them all at once. The lines of the quiet effects are filled, when each rest begins, with values
// just under the rest level (as decayed tails leave them, but different at every slot), so that
// one read before being zeroed changes the output; the reference render zeroes them all at once
// before the block the wake comes in. At 192 and 48 kHz with the longest delay, the biggest reverb and the
// chorus on: the note a few slices into the rest, half-way through its zeroing, one slice before
// its end and after it, the delay time changed with the note and twice after it; and a second
// rest that begins before the zeroing after the wake is done, then a wake from it.
namespace
{
/** Calls fn (ring) for each line of the effects counted empty: at rest all they hold counts as zero. */
template <typename Fn>
void forEachEmptyLine (vn::FxChain& fx, Fn&& fn)
{
    if (fx.chorus.empty)
        for (auto& r : fx.chorus.ring)
            fn (r);
    if (fx.delay.empty)
        for (auto& r : fx.delay.ring)
            fn (r);
    if (fx.reverb.empty)
    {
        for (auto& r : fx.reverb.line)
            fn (r);
        fn (fx.reverb.predelay);
    }
}

float staleValue (size_t i) { return (float) (3 + (int) (i % 7)) * ((i & 1) != 0 ? -1.0e-9f : 1.0e-9f); }

/** Something done before a block, `slices` slices after the `rest`th rest began (1 the first). */
struct AfterRest
{
    int rest, slices;
    std::function<void (VindraProcessor&, juce::MidiBuffer&)> act;
};

AfterRest noteAfterRest (int rest, int slices, int note, int offset = 0)
{
    return { rest, slices, [=] (VindraProcessor&, juce::MidiBuffer& m) { m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), offset); } };
}

AfterRest noteOffAfterRest (int rest, int slices, int note)
{
    return { rest, slices, [=] (VindraProcessor&, juce::MidiBuffer& m) { m.addEvent (juce::MidiMessage::noteOff (1, note), 0); } };
}

AfterRest knobAfterRest (int rest, int slices, const char* id, float plain)
{
    return { rest, slices, [=] (VindraProcessor& p, juce::MidiBuffer&) { setPlain (p, id, plain); } };
}

/** Stands the chorus sweep (held still by its rate 0) at a phase: at 0 the right side reads the
    farthest back, at 0.5 the nearest. */
AfterRest sweepAfterRest (int rest, int slices, float phase)
{
    return { rest, slices, [=] (VindraProcessor& p, juce::MidiBuffer&) { p.synth.fx.chorus.phase = phase; } };
}

struct WakeTake
{
    std::vector<float> out;           // left then right, block by block
    std::vector<bool> staleAtRest;    // whether values were left stale when each rest began
};

/** A note, its tails to rest, then what `after` does. In blocks of one slice, so that a rest begins
    at a block's end; the render ends `tailSeconds` after the last act. `zeroAtWake`: what is left of
    the lines to zero is zeroed at once before each block that something is done in at rest. */
WakeTake renderWake (double rate, const std::vector<AfterRest>& after, double tailSeconds, bool zeroAtWake)
{
    VindraProcessor processor;
    processor.applyPreset (0);
    setAll (processor, { { "dl_mix", 0.5f }, { "dl_aterk", 0.0f }, { "dl_tid", (float) vn::DelayTime::dottedQuarter }, { "rv_mix", 0.5f },
                         { "rv_storlek", 0.3f }, { "ch_mix", 0.4f }, { "ch_djup", 0.93f }, { "ch_hast", 0.0f }, { "amp_r", 0.01f } }); // the biggest reverb at the wake: it rings for a minute
    const int slice = 16 * (int) (rate / 12000.0);
    processor.setRateAndBufferSizeDetails (rate, slice);
    processor.prepareToPlay (rate, slice);
    EXPECT_EQ (processor.synth.workBuffer.getNumSamples(), slice);
    auto& fx = processor.synth.fx;

    WakeTake take;
    juce::AudioBuffer<float> buffer (2, slice);
    int rests = 0;
    int64_t restBegan = 0, end = -1;
    bool wasResting = false;
    size_t next = 0;
    for (int64_t b = 0; b != end; ++b)
    {
        if (b > (int64_t) (60.0 * rate / slice))
        {
            ADD_FAILURE() << "never came to rest " << (next < after.size() ? after[next].rest : rests + 1) << " time(s)";
            break;
        }
        const bool resting = processor.synth.atRest();
        if (resting && ! wasResting)
        {
            ++rests;
            restBegan = b;
            bool left = false;
            forEachEmptyLine (fx, [&] (vn::Ring& r)
                              {
                                  for (size_t i = 0; i < r.buf.size(); ++i)
                                  {
                                      left = left || (r.buf[i] != 0.0f && r.buf[i] == staleValue (i));
                                      r.buf[i] = staleValue (i);
                                  }
                              });
            take.staleAtRest.push_back (left);
        }
        wasResting = resting;

        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        if (b == (int64_t) (0.2 * rate / slice))
            midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);
        bool acted = false;
        for (; next < after.size() && after[next].rest == rests && b - restBegan >= after[next].slices; ++next, acted = true)
            after[next].act (processor, midi);
        if (acted && resting && zeroAtWake)
            fx.finishZeroing();
        if (acted && next == after.size())
            end = b + (int64_t) (tailSeconds * rate / slice);

        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            take.out.insert (take.out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + slice);
    }
    return take;
}

/** Slices a rest takes to zero all the lines. */
int zeroingSlices (double rate)
{
    vn::FxChain fx;
    fx.prepare ((float) rate);
    size_t values = 0;
    fx.delay.empty = fx.reverb.empty = fx.chorus.empty = true;
    forEachEmptyLine (fx, [&] (vn::Ring& r) { values += r.buf.size(); });
    return (int) ((values + vn::fx::StaleLines::budget - 1) / vn::fx::StaleLines::budget);
}
} // namespace

TEST_F (RestTest, WakeBeforeTheLinesAreZeroedSoundsAsZeroingThemAtOnce)
{
    const auto tid = [] (vn::DelayTime t) { return (float) t; };
    // With the note, the delay's feedback, the biggest reverb and another delay time: until the
    // rest they are kept low, so that the tails die soon.
    const auto wakeWithNote = [&] (int rest, int slices, int note)
    {
        return std::vector<AfterRest> { knobAfterRest (rest, slices, "rv_storlek", 1.0f), knobAfterRest (rest, slices, "dl_aterk", 0.3f),
                                        knobAfterRest (rest, slices, "dl_tid", tid (vn::DelayTime::quarterTriplet)),
                                        noteAfterRest (rest, slices, note, 37) };
    };
    const auto then = [] (std::vector<AfterRest> a, const std::vector<AfterRest>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    for (const double rate : { 192000.0, 44100.0 })
    {
        const int zeroing = zeroingSlices (rate);
        const int tenth = (int) (0.1 * rate / (16 * (int) (rate / 12000.0))); // slices in 0.1 s
        struct Case
        {
            const char* what;
            std::vector<AfterRest> after;
            bool secondRestEarly = false;
        };
        std::vector<Case> cases;
        for (const int k : { 0, 3, zeroing / 2, zeroing - 1, zeroing + 3 })
            cases.push_back ({ "a note, the delay time changed with it and twice after",
                               then (wakeWithNote (1, k, 64), { knobAfterRest (1, k + tenth, "dl_tid", tid (vn::DelayTime::dottedQuarter)),
                                                                knobAfterRest (1, k + 3 * tenth, "dl_tid", tid (vn::DelayTime::eighthTriplet)),
                                                                noteOffAfterRest (1, k + 5 * tenth, 64) }) });
        cases.push_back ({ "a short note with the delay and the reverb off, a second rest, a note",
                           then ({ knobAfterRest (1, 0, "dl_mix", 0.0f), knobAfterRest (1, 0, "rv_mix", 0.0f), sweepAfterRest (1, 0, 0.5f), noteAfterRest (1, 0, 64),
                                   noteOffAfterRest (1, 1, 64), knobAfterRest (2, 2, "dl_mix", 0.5f), knobAfterRest (2, 2, "rv_mix", 0.5f) },
                                 then (wakeWithNote (2, 2, 67), { knobAfterRest (2, 2 + tenth, "dl_tid", tid (vn::DelayTime::dottedQuarter)),
                                                                  noteOffAfterRest (2, 2 + 3 * tenth, 67) })),
                           true });
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.what << ", " << c.after[0].slices << " slices into the rest (" << zeroing
                                             << " zero it)");
            const WakeTake shared = renderWake (rate, c.after, 1.5, false), atOnce = renderWake (rate, c.after, 1.5, true);
            ASSERT_EQ (shared.out.size(), atOnce.out.size());
            size_t differ = 0;
            while (differ < shared.out.size() && shared.out[differ] == atOnce.out[differ])
                ++differ;
            EXPECT_EQ (differ, shared.out.size()) << "differs at value " << differ << " of " << shared.out.size();
            if (c.secondRestEarly)
            {
                ASSERT_EQ (shared.staleAtRest.size(), 2u);
                EXPECT_TRUE (shared.staleAtRest[1]) << "the zeroing after the wake was done before the second rest";
            }
        }
    }
}
