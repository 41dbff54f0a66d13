// The host's block size does not change the sound: global LFOs and the step sequencer move on at
// the same moments whether the host runs blocks of 64 or of 4096 samples.

#include "HostPatches.h"
#include "LilvHost.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr int latency = 64; // the limiter's look-ahead
constexpr int blocks[] = { 64, 512, 2048, 4096 };

/** Sets the sound up, holds `notes` from sample 0 and renders `seconds` in blocks of `block`,
    each block carrying the transport position of its first sample, as a host does. */
host::Take render (const std::function<void (host::Instance&)>& setUp, std::initializer_list<int> notes, int block, double seconds)
{
    host::Instance inst (rate, block);
    EXPECT_TRUE (inst.valid());
    if (! inst.valid())
        return {};
    setUp (inst);
    inst.run (64);
    for (int note : notes)
        inst.noteOn (0, note, 100);
    return inst.playRolling ((uint32_t) (seconds * rate), bpm, [block] { return block; }, [] (uint32_t, uint32_t) {});
}

/** Sample-to-sample jumps at block starts larger than 6 × the RMS of the differences around them. */
int clicksAtBlockStarts (const std::vector<float>& x, int block)
{
    int clicks = 0;
    for (size_t b = (size_t) block; b + 65 < x.size(); b += (size_t) block)
    {
        const double jump = std::abs (x[b] - x[b - 1]);
        double e = 0.0;
        int count = 0;
        for (size_t i = b > 64 ? b - 64 : 1; i <= b + 64; ++i) // x[i - 1] stays inside x
            if (i != b)
            {
                const double d = x[i] - x[i - 1];
                e += d * d;
                ++count;
            }
        if (jump > 1e-4 && jump > 6.0 * std::sqrt (e / count))
            ++clicks;
    }
    return clicks;
}

/** Level of the difference of two takes relative to the first, in dB. */
double differenceDb (const host::Take& a, const host::Take& b)
{
    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < std::min (a.left.size(), b.left.size()); ++i)
    {
        signal += (double) a.left[i] * a.left[i] + (double) a.right[i] * a.right[i];
        const double dl = a.left[i] - b.left[i], dr = a.right[i] - b.right[i];
        difference += dl * dl + dr * dr;
    }
    return 10.0 * std::log10 (std::max (difference, 1e-30) / std::max (signal, 1e-30));
}

void setPatch (host::Instance& inst, const std::map<std::string, float>& patch)
{
    for (const auto& [id, value] : patch)
        inst.setParameter (id, value);
}

/** A held sine whose volume the free-running LFO 1 (sine, 5 Hz) moves by ±0.8. */
void lfoOnVolume (host::Instance& inst)
{
    auto patch = patches::neutral();
    patch["lfo1_form"] = 0;
    patch["lfo1_synk"] = 0;
    patch["lfo1_hast"] = 5.0f;
    patch["m1_kalla"] = 3; // LFO 1
    patch["m1_mal"] = 19;  // VOLYM
    patch["m1_mangd"] = 0.8f;
    setPatch (inst, patch);
}

/** A sine gated by the step sequencer: 1/16 steps alternating silent (-1 on VOLYM) and full (0). */
void stepGate (host::Instance& inst)
{
    auto patch = patches::neutral();
    patch["steg_takt"] = 2; // 1/16: 6000 samples at 120 BPM
    patch["steg_len"] = 2;
    patch["steg_glid"] = 0.0f;
    patch["steg_1"] = -1.0f;
    patch["steg_2"] = 0.0f;
    patch["m1_kalla"] = 5; // STEGVERK
    patch["m1_mal"] = 19;  // VOLYM
    patch["m1_mangd"] = 1.0f;
    setPatch (inst, patch);
}

/** The first SEKVENS program of the bank, restored from the bundle's preset. */
void sequenceProgram (host::Instance& inst)
{
    constexpr int firstSekvens = 1 + 40 + 12 + 24 + 28 + 32 + 32 + 20 + 16 + 24; // programs before it
    EXPECT_TRUE (host::restorePreset (inst, host::programUri (firstSekvens)));
}
} // namespace

TEST (BlockIndependence, NoClicksAtBlockStartsAndTheSameSoundAtEveryBlockSize)
{
    struct Case
    {
        const char* name;
        void (*setUp) (host::Instance&);
        std::initializer_list<int> notes;
    };
    const Case cases[] = { { "LFO on VOLYM", lfoOnVolume, { 45 } }, { "SEKVENS program", sequenceProgram, { 48, 55 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host::Take takes[4];
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (blocks[k]);
            takes[k] = render (c.setUp, c.notes, blocks[k], 3.0);
            ASSERT_GT (analysis::rms (takes[k].left), 0.01);
            EXPECT_EQ (clicksAtBlockStarts (takes[k].left, blocks[k]), 0);
            EXPECT_EQ (clicksAtBlockStarts (takes[k].right, blocks[k]), 0);
        }
        EXPECT_LT (differenceDb (takes[0], takes[3]), -30.0) << "64 against 4096";
    }
}

TEST (BlockIndependence, StepsStartOnTimeAtEveryBlockSize)
{
    // The gate opens on every second 1/16 step: at 6000 × (2k + 1) samples, plus the latency.
    for (int block : blocks)
    {
        SCOPED_TRACE (block);
        const auto t = render (stepGate, { 69 }, block, 2.0);
        ASSERT_EQ (t.left.size(), 96000u);
        int onsets = 0;
        for (int step = 1; step * 6000 + latency + 3000 < 96000; step += 2)
        {
            const int expected = step * 6000 + latency;
            int onset = expected - 3000;
            while (onset < expected + 3000 && std::abs (t.left[(size_t) onset]) < 0.05f)
                ++onset;
            EXPECT_LE (std::abs (onset - expected), (int) (0.0015 * rate)) << "step " << step;
            ++onsets;
        }
        EXPECT_EQ (onsets, 8);
    }
}
