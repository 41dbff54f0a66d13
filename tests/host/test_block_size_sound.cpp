// Every factory program sounds the same whatever blocks the host cuts its time into: a short
// phrase (chords, a held note, a release) with the transport rolling at 120 BPM, rendered at
// several block sizes and a random run of sizes, against blocks of 64.

#include "LilvHost.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int programs = 297;
constexpr int shards = 16;
constexpr double bpm = 120.0;
constexpr double phraseSeconds = 1.2;

/** A note event of the phrase; times are in seconds, so the phrase is the same at every rate. */
struct Note
{
    double at;
    int key, velocity; // velocity 0: note-off
};

// Chords, a note held through them and released, a key struck again while its release sounds;
// times chosen to fall inside blocks rather than on their edges.
const Note phrase[] = {
    { 0.0103, 48, 100 }, { 0.0103, 55, 90 }, { 0.0107, 64, 80 },
    { 0.2011, 48, 0 }, { 0.2011, 55, 0 }, { 0.2011, 64, 0 },
    { 0.2527, 60, 110 },
    { 0.3903, 67, 70 }, { 0.3909, 71, 95 }, { 0.3917, 74, 60 },
    { 0.5871, 67, 0 }, { 0.5871, 71, 0 },
    { 0.6209, 71, 120 },
    { 0.7303, 74, 0 }, { 0.7801, 71, 0 },
    { 0.8397, 60, 0 },
};

/** How the host cuts its time: blocks of one size, or a seeded random run of sizes 1..512. */
struct Blocks
{
    int size; // 0: random
    int largest() const { return size > 0 ? size : 512; }
};

using host::Take;

/** Restores program `program`, plays the phrase and returns it, every block carrying the
    transport position of its first sample as a host sends it. */
Take play (int program, double rate, Blocks blocks)
{
    host::Instance inst (rate, blocks.largest());
    EXPECT_TRUE (inst.valid());
    if (! inst.valid())
        return {};
    EXPECT_TRUE (host::restorePreset (inst, host::programUri (program)));

    std::mt19937 random (1234u + (unsigned) program);
    std::uniform_int_distribution<int> size (1, 512);
    size_t next = 0;
    return inst.playRolling ((uint32_t) (phraseSeconds * rate), bpm, [&] { return blocks.size > 0 ? blocks.size : size (random); },
                             [&] (uint32_t done, uint32_t n)
                             {
                                 for (; next < std::size (phrase) && (uint32_t) (phrase[next].at * rate) < done + n; ++next)
                                 {
                                     const auto& e = phrase[next];
                                     const auto frame = (uint32_t) (e.at * rate) - done;
                                     if (e.velocity > 0)
                                         inst.noteOn (frame, e.key, e.velocity);
                                     else
                                         inst.noteOff (frame, e.key);
                                 }
                             });
}

/** The largest sample difference of two takes, in dBFS. */
double differenceDbfs (const Take& a, const Take& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < std::min (a.left.size(), b.left.size()); ++i)
        worst = std::max ({ worst, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
    return 20.0 * std::log10 (std::max (worst, 1e-30));
}

/** The largest sample of a take; infinite when any sample is not finite. */
double peak (const Take& t)
{
    if (! analysis::allFinite (t.left) || ! analysis::allFinite (t.right))
        return INFINITY;
    return std::max (analysis::peak (t.left), analysis::peak (t.right));
}

class BlockSizeSound : public ::testing::TestWithParam<int>
{
};
} // namespace

// The programs of one shard (every sixteenth program), at 48 kHz against blocks of 64, and blocks
// of 7 against 4096 at the other rates.
TEST_P (BlockSizeSound, EveryProgramSoundsTheSameAtEveryBlockSize)
{
    struct Pair
    {
        double rate;
        Blocks reference, other;
    };
    const Pair pairs[] = {
        { 48000.0, { 64 }, { 1 } },
        { 48000.0, { 64 }, { 7 } },
        { 48000.0, { 64 }, { 511 } },
        { 48000.0, { 64 }, { 4096 } },
        { 48000.0, { 64 }, { 0 } },
        { 44100.0, { 7 }, { 4096 } },
        { 96000.0, { 7 }, { 4096 } },
        { 192000.0, { 7 }, { 4096 } },
    };
    // Holds the wavetable bank for the shard, so that each instance does not build it again.
    host::Instance keeper;
    for (int program = GetParam(); program < programs; program += shards)
    {
        Take reference;
        double referenceRate = 0.0;
        int referenceSize = -1;
        for (const auto& pair : pairs)
        {
            if (pair.rate != referenceRate || pair.reference.size != referenceSize)
            {
                reference = play (program, pair.rate, pair.reference);
                referenceRate = pair.rate;
                referenceSize = pair.reference.size;
                EXPECT_LE (peak (reference), (double) 0.96605086f) << "program " << program << ": finite and under the ceiling";
            }
            const auto other = play (program, pair.rate, pair.other);
            ASSERT_EQ (other.left.size(), reference.left.size());
            EXPECT_LE (peak (other), (double) 0.96605086f) << "program " << program << ": finite and under the ceiling";
            EXPECT_LT (differenceDbfs (reference, other), -100.0)
                << "program " << program << " at " << pair.rate << " Hz: blocks of " << pair.reference.size << " against "
                << (pair.other.size > 0 ? std::to_string (pair.other.size) : std::string ("random sizes"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Shard, BlockSizeSound, ::testing::Range (0, shards));

