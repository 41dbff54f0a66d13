/*
 * Pins the generator's building blocks to exact values: the per-program seed and the first draw
 * from it, how a draw becomes a unit float and a chance, the rounding of scaled draws, the slot,
 * macro and random-step writes, reset, and name generation. Seeds, bit patterns and draw counts
 * are compared exactly, so a change in the order or arithmetic of draws fails here and not only as
 * a different bank.
 */
#include "presets/FactoryBank.h"
#include "presets/PresetBuilder.h"
#include "presets/ProgramNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace vn::presetgen;

namespace
{
uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace

TEST (PresetDraws, FirstBassProgramSeedAndFirstDraw)
{
    // This is the seed for program 0 with category 1's salt (BAS), which is bank index 1.
    EXPECT_EQ (programSeed (0, kCategories[1].salt), 0x646641EDu);

    PB pb;
    pb.reset (0, kCategories[1].salt);
    // reset with the same arguments must leave exactly that seed in rng.state.
    EXPECT_EQ (pb.rng.state, 0x646641EDu);
    EXPECT_EQ (pb.draw(), 0x272D4FC0u);

    // The same draw as a pick from { 0, 1, 2, 2 } takes entry 0 (the low bits of 0x272D4FC0).
    pb.reset (0, kCategories[1].salt);
    EXPECT_EQ (pb.P ({ 0, 1, 2, 2 }), 0.0f);
}

TEST (PresetDraws, SeedsAreOddAndDifferPerProgramAndCategory)
{
    std::set<uint32_t> seeds;
    // Categories 1 to 13 cover every program except INIT, 296 in all, and each program must get
    // its own seed.
    for (int c = 1; c < 14; ++c)
        for (int i = 0; i < kCategories[c].count; ++i)
        {
            const uint32_t s = programSeed (i, kCategories[c].salt);
            EXPECT_EQ (s & 1u, 1u);
            seeds.insert (s);
        }
    EXPECT_EQ (seeds.size(), 296u);
}

TEST (PresetDraws, UnitDrawTakesTheTop24Bits)
{
    PB pb;
    pb.rng.state = 0x646641EDu;
    const float u = pb.u();
    // 0x272D4FC0 is the first draw from this state, as pinned above. Its top 24 bits divided by
    // 2^24 give a value in [0, 1).
    EXPECT_EQ (u, (float) (0x272D4FC0u >> 8) / 16777216.0f);
}

// Each product and sum must round to single precision on its own. These cases come out one unit
// in the last place different when the multiply-add is fused, or when the span is taken from the
// decimal bounds (0.9) rather than from their single-precision values (0.90000004).
TEST (PresetDraws, UniformDrawRoundsProductAndSumSeparately)
{
    // A multiple of 2^-24, so this is a value the unit draw can produce.
    const float u = 617683.0f / 16777216.0f;
    const float result = scaleUnit (u, 0.3f, 1.2f);

    EXPECT_EQ (bitsOf (result), 0x3EAA90B0u);
    // This guards the test itself: if the fused result matched, the case could not tell the two
    // ways apart.
    ASSERT_NE (bitsOf (std::fmaf (u, 1.2f - 0.3f, 0.3f)), 0x3EAA90B0u) << "the case must tell fused from separate";

    // Each difference is shown as it rounds in single precision, which is the span actually used.
    EXPECT_EQ (bitsOf (1.2f - 0.3f), bitsOf (0.90000004f));
    EXPECT_EQ (bitsOf (1.0f - 0.6f), bitsOf (0.39999998f));
    EXPECT_EQ (bitsOf (0.18f - 0.05f), bitsOf (0.13000001f));
    EXPECT_EQ (bitsOf (0.7f - 0.1f), bitsOf (0.59999996f));
}

TEST (PresetDraws, ChanceIsStrict)
{
    // C(p) is p > u: with the draw's u equal to p it fails.
    PB probe;
    probe.rng.state = 0x646641EDu;
    const float u = probe.u();

    PB pb;
    // pb is reseeded to the probe's state, so C is handed the very u its own draw produces.
    pb.rng.state = 0x646641EDu;
    EXPECT_FALSE (pb.C (u));
    pb.rng.state = 0x646641EDu;
    // nextafter gives the smallest float above u, the least value that passes.
    EXPECT_TRUE (pb.C (std::nextafter (u, 1.0f)));
}

TEST (PresetBuilder, SlotsStopAtSixteenButMacrosStillNameAndSetTheirKnob)
{
    PB pb;
    pb.reset();
    // Sixteen slot calls at three pairs each make 48 pairs, and slot 16's first and last pairs sit
    // at 45 and 47.
    for (int n = 0; n < 16; ++n)
        pb.slot (10, 18, 0.5f);

    ASSERT_EQ (pb.current.values.size(), 48u);
    EXPECT_EQ (pb.current.values[45].first, "m16_kalla");
    EXPECT_EQ (pb.current.values[47].first, "m16_mangd");

    // A seventeenth slot adds nothing.
    pb.slot (1, 2, 0.3f);
    EXPECT_EQ (pb.current.values.size(), 48u);

    // With no slot left, the macro still sets label 7 (index 6) and adds its makro7 pair, and
    // slotCount stays at 16.
    pb.macro (7, "TÄTHET", 22, 0.5f);
    EXPECT_EQ (pb.current.macroNames[6], utf8 ("TÄTHET"));
    ASSERT_EQ (pb.current.values.size(), 49u);
    EXPECT_EQ (pb.current.values.back().first, "makro7");
    EXPECT_EQ (pb.current.values.back().second, 0.0f);
    EXPECT_EQ (pb.slotCount, 16);
}

TEST (PresetBuilder, MacroUsesSourceElevenPlusItsNumber)
{
    PB pb;
    pb.reset();
    pb.macro (3, "EKO", 25, 0.5f);

    // Macro 3 takes source 11 + 3 = 14 in the first free slot, with target 25 and amount 0.5,
    // followed by its own knob at 0.
    const std::vector<std::pair<juce::String, float>> expected {
        { "m1_kalla", 14.0f }, { "m1_mal", 25.0f }, { "m1_mangd", 0.5f }, { "makro3", 0.0f }
    };
    EXPECT_EQ (pb.current.values, expected);
}

TEST (PresetBuilder, RandomStepsRangesAndDrawCount)
{
    PB pb;
    pb.reset (5, 0x12345678u);
    pb.randomSteps (12, 0.4f, vn::StepRate::sixteenth);

    PB counter;
    counter.reset (5, 0x12345678u);
    // A twin seeded the same way takes 33 plain draws, and equal states afterwards mean
    // randomSteps took exactly that many.
    for (int n = 0; n < 33; ++n)
        counter.draw();
    EXPECT_EQ (pb.rng.state, counter.rng.state) << "32 step draws and one glide draw";

    const auto& v = pb.current.values;
    ASSERT_EQ (v.size(), 19u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (v[(size_t) i].first, "steg_" + juce::String (i + 1));
        const float x = v[(size_t) i].second;
        // Steps 1, 5, 9 and 13 lie in [0.4, 1), and the others have a magnitude of at least 0.2
        // with either sign.
        if (i % 4 == 0)
        {
            EXPECT_TRUE (x >= 0.4f && x < 1.0f) << i;
        }
        else
        {
            EXPECT_TRUE ((x >= 0.2f && x < 1.0f) || (x >= -1.0f && x < -0.2f)) << i;
        }
    }
    EXPECT_EQ (v[16], std::make_pair (juce::String ("steg_len"), 12.0f));
    // The rate is written as 2 for sixteenth.
    EXPECT_EQ (v[17], std::make_pair (juce::String ("steg_takt"), 2.0f));
    EXPECT_EQ (v[18].first, "steg_glid");
    EXPECT_TRUE (v[18].second >= 0.0f && v[18].second < 0.25f);
}

TEST (PresetBuilder, ResetForgetsEverything)
{
    PB pb;
    pb.reset (0, 1u);
    pb.macro (1, "X", 1, 1.0f);
    pb.current.name = "n";
    pb.reset (0, 1u);
    EXPECT_TRUE (pb.current.values.empty());
    EXPECT_TRUE (pb.current.name.isEmpty());
    EXPECT_TRUE (pb.current.macroNames[0].isEmpty());
    EXPECT_EQ (pb.slotCount, 0);
    // reset reseeds too, so a reused builder starts on the same draws as a fresh one.
    EXPECT_EQ (pb.rng.state, programSeed (0, 1u));
}

TEST (ProgramNames, ExamplesFromTheirIndexAndCategory)
{
    struct Case { int i, c; const char* name; };
    // These (i, c) pairs match bank entries: c = 1 with i = 0 and 1 gives indices 1 and 2, c = 4
    // with i = 0 gives 77 (the first LEAD), and c = 13 with i = 11 gives 285 + 11 = 296.
    const Case cases[] = {
        { 0, 1, "Sjuk Puls" },
        { 1, 1, "Nattlig Kompressor" },
        { 11, 13, "Bred Dykare" },
        { 0, 4, "Våt Vindra" },
    };
    for (const auto& k : cases)
        EXPECT_EQ (makeName (kAdj, 30, kNoun, 36, k.i, k.c), utf8 (k.name)) << k.i << " " << k.c;

    EXPECT_EQ (lowbias32 (1u), 0x688990C0u);
    EXPECT_EQ (lowbias32 (3u), 0x53F1E9DDu);
}

TEST (ProgramNames, WordListsAreUtf8)
{
    EXPECT_EQ (juce::String::fromUTF8 (kAdj[28]).length(), 7); // "Ångande"
    EXPECT_EQ (juce::String::fromUTF8 (kAdj[28])[0], (juce::juce_wchar) 0xC5);
    // The expected text is spelled with byte escapes, so it does not depend on how this source
    // file is encoded.
    EXPECT_EQ (juce::String::fromUTF8 (kNoun[27]), juce::String (juce::CharPointer_UTF8 ("K\xc3\xa4rna")));
}

TEST (ProgramNames, LargeIndicesStayInTheLists)
{
    // Wrapping products must not turn into negative remainders.
    for (int i : { 40000, 65536, 1 << 20, 0x7FFFFFFF })
        EXPECT_TRUE (makeName (kAdj, 30, kNoun, 36, i, 13).containsChar (' '));
}
