// The control grid: sequencer steps start on the sample their position gives at every block
// size, and global modulation leaves no line of the control rate in the sound.

#include "core/VindraProcessor.h"
#include "engine/Modulation.h"
#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterType.h"
#include "engine/choices/Wavetable.h"
#include "host/test_sound_analysis.h"
#include "test_param_support.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using ControlGrid = vt::WithBank;

namespace
{
constexpr int latency = 64; // the limiter's look-ahead

struct PlayHead : juce::AudioPlayHead
{
    double bpm = 120.0, ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

using paramtest::setPlain;

/** A step onset to find: the transport starts at `startSixteenths` / 16 beats and rolls; the
    gate opens on the step that begins at the k-th boundary after the start's step began, or,
    when `jumpAt` is set, the host's position jumps at that sample (a loop, a relocation) into
    the step that opens. */
struct OnsetCase
{
    double rate;
    int bpm;
    int takt;            // "steg_takt": 0 1/32, 2 1/16, 4 1/8, 5 1/4
    int startSixteenths; // the position of the first sample, in 1/16 beats (exact in binary)
    int k;
    int jumpAt = 0, jumpToSixteenths = 0;

    /** Sixteenths of a beat per step. */
    int64_t stepLength() const { return takt == 0 ? 2 : takt == 2 ? 4 : takt == 4 ? 8 : 16; }

    /** The number of the step that opens (steps counted from position 0). */
    int64_t openStep() const { return jumpAt > 0 ? jumpToSixteenths / stepLength() : startSixteenths / stepLength() + k; }

    /** Its first sample, in exact integers: its boundary minus the start, times 60 x rate /
        (16 x bpm), rounded up; or the sample of the jump. */
    int64_t onset() const
    {
        if (jumpAt > 0)
            return jumpAt;
        const int64_t numerator = (openStep() * stepLength() - startSixteenths) * 60 * (int64_t) rate;
        const int64_t denominator = 16 * (int64_t) bpm;
        return (numerator + denominator - 1) / denominator;
    }

    /** The host's position of a block's first sample; a block never spans the jump. */
    double position (int sample) const
    {
        const double beatsPerSample = bpm / 60.0 / rate;
        if (jumpAt > 0 && sample >= jumpAt)
            return jumpToSixteenths / 16.0 + (double) (sample - jumpAt) * beatsPerSample;
        return startSixteenths / 16.0 + (double) sample * beatsPerSample;
    }
};

/** Renders `length` samples through the processor in host blocks of `block`, each carrying the
    position of its first sample as a host gives it, with a note held from the first sample; the
    sequencer gates the volume shut on every step except `openStep` (-1: none). */
std::vector<float> renderGate (const OnsetCase& c, int block, int openStep, int length)
{
    VindraProcessor proc;
    setPlain (proc, "steg_takt", (float) c.takt);
    setPlain (proc, "steg_len", 16.0f);
    setPlain (proc, "steg_glid", 0.0f);
    for (int i = 0; i < 16; ++i)
        setPlain (proc, "steg_" + juce::String (i + 1), i == openStep ? 0.0f : -1.0f);
    setPlain (proc, "m1_kalla", vn::choiceValue (vn::modSrc::steps));
    setPlain (proc, "m1_mal", vn::choiceValue (vn::modDst::volume));
    setPlain (proc, "m1_mangd", 1.0f);
    setPlain (proc, "amp_s", 1.0f);
    proc.prepareToPlay (c.rate, block);
    PlayHead head;
    head.bpm = c.bpm;
    proc.setPlayHead (&head);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0; done < length;)
    {
        int n = std::min (block, length - done);
        if (done < c.jumpAt)
            n = std::min (n, c.jumpAt - done);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        head.ppq = c.position (done);
        proc.processBlock (view, midi);
        out.insert (out.end(), view.getReadPointer (0), view.getReadPointer (0) + n);
        done += n;
    }
    proc.setPlayHead (nullptr);
    return out;
}
} // namespace

// A render whose gate opens at one step against one whose gate never opens: the two are the
// same, bit for bit, up to the sample where the step begins, whatever the host's blocks.
TEST_F (ControlGrid, StepsStartOnTheirSampleAtEveryBlockSize)
{
    const OnsetCase cases[] = {
        { 48000.0, 120, 2, 0, 1 },     // 1/16 at 120: 6000 samples a step, on a sample
        { 48000.0, 120, 0, 0, 7 },     // 1/32: 3000 samples, the 7th boundary at 21000
        { 44100.0, 125, 2, 0, 2 },     // 5292 samples a step: 10584
        { 96000.0, 150, 0, 40, 3 },    // 1/32 from 2.5 beats, 4800 samples a step: 14400
        { 192000.0, 120, 4, 36, 1 },   // 1/8 from 2.25 beats: 24000
        { 96000.0, 90, 5, 16, 1 },     // quarter steps from one beat: 64000
        { 48000.0, 140, 2, 0, 3 },     // 5142.857 samples a step: 15428.57, between samples
        { 44100.0, 97, 0, 0, 5 },      // 3409.79 samples a step: 17048.97
        { 48000.0, 133, 2, 53, 2 },    // from 3.3125 beats, between steps: 9473.68
        { 48000.0, 120, 2, 0, 0, 10000, 21 },  // a jump ahead, to the middle of step 5
        { 44100.0, 125, 0, 40, 0, 9001, 3 },   // a loop back from step 23 to the middle of step 1
    };
    for (const auto& c : cases)
    {
        const auto onset = c.onset();
        const int length = (int) onset + latency + 64;
        for (const int block : { 1, 7, 64, 100, 128, 512, 1000, 4096 })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.bpm << " BPM, takt " << c.takt << ", from "
                                             << c.startSixteenths / 16.0 << " beats, step " << c.openStep() << ", blocks of " << block);
            const auto open = renderGate (c, block, (int) (c.openStep() % 16), length);
            const auto shut = renderGate (c, block, -1, length);
            size_t first = 0;
            while (first < open.size() && open[first] == shut[first])
                ++first;
            EXPECT_EQ ((int64_t) first - latency, onset);
        }
    }
}

namespace
{
/** A4 from chamber A's pure-sine frame alone, held at full sustain, at a level that leaves the
    limiter untouched when the volume is raised by half. */
vn::Params heldSine()
{
    vn::Params p;
    p.chamber[0].tab = (int32_t) vn::Wavetable::halfSine; // its first frame is a sine
    p.chamber[0].pos = 0.0f;
    p.chamber[0].uni = 1;
    p.chamber[0].niva = 1.0f;
    p.chamber[1].niva = 0.0f;
    p.filter[0].typ = p.filter[1].typ = (int32_t) vn::FilterType::off;
    p.driv_typ = (int32_t) vn::DriveShape::off;
    p.env[0] = { 0.0005f, 0.1f, 1.0f, 0.005f, false };
    p.niva = 0.5f;
    p.anslag = 0.0f;
    return p;
}

/** The strongest line outside 0 Hz and the carrier's first `harmonics` harmonics (each with
    `halfWidth` Hz either side), in dB re the carrier: what the modulation itself puts there lies
    below -74 dB in every case below, the control rate's images (its rate plus and minus each
    harmonic) above it. */
double spuriousLineDb (const vn::Params& p, int block, int harmonics = 1, double halfWidth = 600.0)
{
    auto s = vt::preparedSynth (48000.0, block);
    vt::noteOn (*s, p, 69);
    const int settle = 12000, length = 65536;
    std::vector<float> left;
    juce::AudioBuffer<float> out (2, block);
    for (int done = 0; done < settle + length; done += block)
    {
        s->process (p, 120.0, (double) done / 24000.0, out, 0, block);
        if (done >= settle)
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
    }
    const analysis::Spectrum spectrum (left, 48000.0);
    std::vector<double> kept;
    for (int h = 0; h <= harmonics; ++h) // from 0 Hz: a depth that moves moves the DC of the bent wave too
        kept.push_back (440.0 * h);
    double where = 0.0;
    const double db = 20.0 * std::log10 (spectrum.strongestOutside (kept, halfWidth, 0.0, 1e9, &where) / spectrum.at (440.0));
    std::printf ("blocks of %d: strongest line beyond the carrier's partials %.1f dB at %.1f Hz\n", block, db, where);
    return db;
}

/** A 30 Hz sine from LFO 1 on `destination` at `depth`. */
void sineLfoOn (vn::Params& p, int destination, float depth)
{
    p.lfo[0] = { (int32_t) vn::LfoShape::sine, 30.0f, 0, false };
    p.slot[0] = { vn::modSrc::lfo1, destination, depth };
}
} // namespace

// Global modulation of the volume and the pan glides between the grid's points: a sine under
// the fastest LFO, a triangle LFO and gliding sequencer steps show no line of the control rate.
TEST_F (ControlGrid, GlobalModulationLeavesNoLineOfTheControlRate)
{
    struct Case
    {
        const char* name;
        std::function<void (vn::Params&)> modulate;
    };
    const Case cases[] = {
        { "sine LFO at 30 Hz", [] (vn::Params& p) { p.lfo[0] = { (int32_t) vn::LfoShape::sine, 30.0f, 0, false }; p.slot[0] = { vn::modSrc::lfo1, vn::modDst::volume, 0.5f }; } },
        { "triangle LFO at 12 Hz", [] (vn::Params& p) { p.lfo[0] = { (int32_t) vn::LfoShape::triangle, 12.0f, 0, false }; p.slot[0] = { vn::modSrc::lfo1, vn::modDst::volume, 0.5f }; } },
        { "sine LFO at 30 Hz on the pan", [] (vn::Params& p) { p.lfo[0] = { (int32_t) vn::LfoShape::sine, 30.0f, 0, false }; p.slot[0] = { vn::modSrc::lfo1, vn::modDst::pan, 0.5f }; } },
        { "1/32 steps gliding 0.3", [] (vn::Params& p)
          {
              const float steps[16] = { 1.0f, -0.5f, 0.3f, -1.0f, 0.8f, 0.0f, -0.7f, 0.6f, -0.2f, 0.9f, -0.9f, 0.4f, 0.1f, -0.3f, 0.7f, -0.6f };
              std::copy (steps, steps + 16, p.steg);
              p.steg_takt = 0;
              p.steg_glid = 0.3f;
              p.slot[0] = { vn::modSrc::steps, vn::modDst::volume, 0.5f };
          } },
    };
    for (const auto& c : cases)
        for (const int block : { 64, 512 })
        {
            auto p = heldSine();
            c.modulate (p);
            std::printf ("%s, ", c.name);
            EXPECT_LT (spuriousLineDb (p, block), -70.0) << c.name << ", blocks of " << block;
        }

    // Every other gain the matrix drives ramps the same way, and so do the two phase-modulation
    // depths, whose steps would jump the phase: a 30 Hz sine on each, its base set where the
    // swing is not clipped. The depths bend the sine into a few partials of its own, kept out of
    // the search; "B → A" grows as its square, so a smaller swing keeps those partials few.
    struct Destination
    {
        const char* name;
        int destination;
        float depth;
        std::function<void (vn::Params&)> base;
        int partials = 1;
        double halfWidth = 600.0;
    };
    const Destination destinations[] = {
        { "A NIVÅ", vn::modDst::aLevel, 0.3f, [] (vn::Params& p) { p.chamber[0].niva = 0.6f; } },
        { "B NIVÅ", vn::modDst::bLevel, 0.3f, [] (vn::Params& p)
          {
              p.chamber[1] = p.chamber[0];
              p.chamber[1].niva = 0.6f;
              p.chamber[0].niva = 0.0f;
          } },
        { "CHORUS", vn::modDst::chorus, 0.3f, [] (vn::Params& p) { p.ch_mix = 0.5f; } },
        { "DELAY", vn::modDst::delay, 0.3f, [] (vn::Params& p) { p.dl_mix = 0.5f; } },
        { "REVERB", vn::modDst::reverb, 0.3f, [] (vn::Params& p) { p.rv_mix = 0.5f; } },
        { "NAV MÄNGD", vn::modDst::hubAmount, 0.5f, [] (vn::Params& p) { p.nav_a = 0.2f; p.nav_kvot = 1.0f; }, 5, 100.0 },
        { "B → A", vn::modDst::bToA, 0.1f, [] (vn::Params& p)
          {
              p.chamber[1] = p.chamber[0];
              p.chamber[1].niva = 0.0f;
              p.b_till_a = 0.15f;
          }, 5, 100.0 },
    };
    for (const auto& d : destinations)
        for (const int block : { 64, 512 })
        {
            auto p = heldSine();
            d.base (p);
            sineLfoOn (p, d.destination, d.depth);
            std::printf ("sine LFO at 30 Hz on %s, ", d.name);
            EXPECT_LT (spuriousLineDb (p, block, d.partials, d.halfWidth), -70.0) << d.name << ", blocks of " << block;
        }
}
