/*
 * Checks the finished factory bank from vn::presets() against fixed facts: the order and size of
 * its category blocks, example and suffixed names, exact value bits of chosen programs, pair
 * counts, parameter ranges, slot and macro use per category, and a hash over everything. The
 * kBlocks table maps each category to its bank index range, most tests walk it, and blockOf looks
 * a category up in it. The helpers read a program's pairs by id, and a later pair for an id
 * overrides an earlier one. The last tests rebuild the bank from scratch and race two threads for
 * the first call, so they pin down both determinism and one-time construction.
 */
#include "common/ParamTable.h"
#include "engine/Rng.h"
#include "presets/FactoryBank.h"
#include "presets/ProgramNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>

namespace
{
// Returns a reference, so the tests index the shared bank without copying it.
const std::vector<vn::Preset>& bank() { return vn::presets(); }

juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// Copies the float's bytes out so tests compare exact bit patterns, because EXPECT_EQ on floats
// treats 0.0f and -0.0f as equal and never matches NaN.
uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

// Last value a program writes for an id (a later pair wins when applied).
float lastValue (const vn::Preset& p, const juce::String& id)
{
    // Starts as NaN, so an id the program never writes fails any equality or range check on the
    // result instead of passing as zero.
    float v = std::nanf ("");
    for (const auto& [key, value] : p.values)
        if (key == id)
            v = value;
    return v;
}

// Counts duplicates too, which lets tests require an id to be written exactly twice or not at all.
int countOf (const vn::Preset& p, const juce::String& id)
{
    int n = 0;
    for (const auto& pair : p.values)
        n += pair.first == id ? 1 : 0;
    return n;
}

// Gives the highest slot number s from 1 to 16 whose mS_kalla id appears, not the number of
// distinct slots. A program that writes only m3_kalla gives 3, and zero means no slot was written.
int slotsUsed (const vn::Preset& p)
{
    int slots = 0;
    for (int s = 1; s <= 16; ++s)
        if (countOf (p, "m" + juce::String (s) + "_kalla") > 0)
            slots = s;
    return slots;
}

struct Block { const char* category; int first, count; };

// Each block starts where the previous one ends (BAS at 1 + 40 = 41 gives SUB), and RÖST ends at
// 285 + 12 = 297, the bank size. A block's position in this table is the category index c that the
// name generator is given below.
const Block kBlocks[] = {
    { "INIT", 0, 1 },     { "BAS", 1, 40 },     { "SUB", 41, 12 },     { "SYRA", 53, 24 },  { "LEAD", 77, 28 },
    { "STAB", 105, 32 },  { "PAD", 137, 32 },   { "PLOCK", 169, 20 },  { "KLANG", 189, 16 }, { "ATMO", 205, 24 },
    { "SEKVENS", 229, 24 }, { "PERK", 253, 16 }, { "FX", 269, 16 },    { "RÖST", 285, 12 },
};

// Linear search by exact byte comparison, and it throws on an unlisted name, so a misspelt
// category fails the test instead of reading a wrong range.
const Block& blockOf (const char* category)
{
    for (const auto& b : kBlocks)
        if (std::strcmp (b.category, category) == 0)
            return b;
    throw std::logic_error ("unknown category");
}
} // namespace

TEST (FactoryBank, CategoryBlocksInBankOrder)
{
    // ASSERT stops here if the size differs, before the loop indexes past the end.
    ASSERT_EQ (bank().size(), 297u);

    // next holds where the following block must begin, so any gap or overlap between blocks shows
    // up at block.first.
    int next = 0;
    for (const auto& block : kBlocks)
    {
        EXPECT_EQ (block.first, next);
        for (int n = block.first; n < block.first + block.count; ++n)
            EXPECT_EQ (bank()[(size_t) n].category, utf8 (block.category)) << n;
        next += block.count;
    }
    EXPECT_EQ (next, 297);
}

TEST (FactoryBank, ExampleNames)
{
    // Indices 49, 227 and 264, and likewise 204, 243 and 260, share one generated name. The first
    // in bank order keeps it plain, and later ones get " 2" and " 3".
    const std::pair<int, const char*> cases[] = {
        { 0, "Ren Vindra" }, { 1, "Sjuk Puls" }, { 2, "Nattlig Kompressor" }, { 77, "Våt Vindra" },
        { 296, "Bred Dykare" },
        { 49, "Sjuk Smedja" }, { 227, "Sjuk Smedja 2" }, { 264, "Sjuk Smedja 3" },
        { 204, "Kall Kolv" }, { 243, "Kall Kolv 2" }, { 260, "Kall Kolv 3" },
    };
    for (const auto& [n, name] : cases)
        EXPECT_EQ (bank()[(size_t) n].name, utf8 (name)) << n;
}

TEST (FactoryBank, NamesAreUniqueAfterSuffixing)
{
    std::set<juce::String> names;
    for (const auto& p : bank())
        names.insert (p.name);
    EXPECT_EQ (names.size(), 297u);

    // Compare with the generated names: 29 repeat, two of them three times, giving 31 suffixes.
    std::map<juce::String, int> generated;
    int suffixed = 0;
    // Starts at 1 because index 0 is the INIT program, whose name is not generated.
    for (size_t n = 1; n < bank().size(); ++n)
    {
        int c = 0;
        // Picks the last block whose first index is at or below n. For example, n = 227 gives c =
        // 9 (ATMO, first 205) and i = 22.
        for (int k = 0; k < 14; ++k)
            if ((int) n >= kBlocks[k].first)
                c = k;
        const int i = (int) n - kBlocks[c].first;
        const auto name = vn::presetgen::makeName (vn::presetgen::kAdj, 30, vn::presetgen::kNoun, 36, i, c);
        // Counts occurrences in bank order, so the second program given a name is expected with "
        // 2" and the third with " 3".
        const int count = ++generated[name];
        const auto& actual = bank()[n].name;

        if (count == 1)
        {
            EXPECT_EQ (actual, name) << n;
        }
        else
        {
            EXPECT_EQ (actual, name + " " + juce::String (count)) << n;
            ++suffixed;
        }
    }
    // That is 27 names suffixed once and 2 names suffixed twice: 27 + 2 × 2 = 31.
    EXPECT_EQ (suffixed, 31);

    int repeated = 0, thrice = 0;
    for (const auto& [name, count] : generated)
    {
        repeated += count > 1 ? 1 : 0;
        thrice += count == 3 ? 1 : 0;
        EXPECT_LE (count, 3) << name;
    }
    EXPECT_EQ (repeated, 29);
    EXPECT_EQ (thrice, 2);
}

TEST (FactoryBank, VindraNameCounts)
{
    // Eleven generated names use the noun "Vindra"; with "Ren Vindra" twelve do before suffixing,
    // and one of them carries a suffix in the finished bank.
    int generatedVindra = 0;
    // Covers only the generated categories (c from 1), so "Ren Vindra" at index 0 is outside this
    // count.
    for (int c = 1; c < 14; ++c)
        for (int i = 0; i < kBlocks[c].count; ++i)
            if (vn::presetgen::makeName (vn::presetgen::kAdj, 30, vn::presetgen::kNoun, 36, i, c).endsWith (" Vindra"))
                ++generatedVindra;
    EXPECT_EQ (generatedVindra, 11);

    int finished = 0;
    // This checks finished names with no leading space. "Ren Vindra" counts, but the suffixed copy
    // ends in its number and does not, so 12 − 1 = 11.
    for (const auto& p : bank())
        finished += p.name.endsWith ("Vindra") ? 1 : 0;
    EXPECT_EQ (finished, 11);
}

TEST (FactoryBank, FirstBassProgramStartsWithTheseValuesBitForBit)
{
    const std::pair<const char*, float> expected[] = {
        { "rostlage", 0.0f }, { "glid", 0.0395876095f }, { "poly", 8.0f }, { "amp_a", 0.00200000009f },
        { "amp_d", 0.86282593f }, { "amp_s", 0.92947787f }, { "amp_r", 0.0738353804f }, { "master", -3.0f },
        { "a_tab", 22.0f }, { "a_pos", 0.146226466f },
    };
    const auto& values = bank()[1].values;
    ASSERT_GE (values.size(), 10u);
    // Order is checked as well as value: the first ten pairs must come in exactly this sequence.
    for (size_t k = 0; k < 10; ++k)
    {
        EXPECT_EQ (values[k].first, expected[k].first) << k;
        EXPECT_EQ (bitsOf (values[k].second), bitsOf (expected[k].second)) << expected[k].first;
    }
}

TEST (FactoryBank, FirstVoiceProgramValuesBitForBit)
{
    // Index 285 is the first RÖST program.
    const auto& p = bank()[285];
    EXPECT_EQ (lastValue (p, "a_uni"), 3.0f);
    EXPECT_EQ (lastValue (p, "a_tab"), 4.0f);
    EXPECT_EQ (bitsOf (lastValue (p, "a_pos")), bitsOf (0.457271039f));
    EXPECT_EQ (bitsOf (lastValue (p, "b_niva")), bitsOf (0.11018201f));
}

TEST (FactoryBank, InitProgram)
{
    const auto& p = bank()[0];
    EXPECT_EQ (p.values.size(), 20u);
    EXPECT_EQ (p.macroNames[0], "FILTER");
    // Only the first macro label is set, and the other seven must be empty.
    for (int k = 1; k < 8; ++k)
        EXPECT_TRUE (p.macroNames[k].isEmpty()) << k;
    EXPECT_EQ (lastValue (p, "f1_frek"), 0.75f);
}

TEST (FactoryBank, PairCounts)
{
    size_t total = 0, most = 0;
    const vn::Preset* largest = nullptr;
    for (const auto& p : bank())
    {
        total += p.values.size();
        // Strict > keeps the first program reached when several share the largest size.
        if (p.values.size() > most)
        {
            most = p.values.size();
            largest = &p;
        }
    }
    EXPECT_EQ (total, 24102u);
    EXPECT_EQ (most, 113u);
    ASSERT_NE (largest, nullptr);
    EXPECT_EQ (largest->category, "SEKVENS");
}

TEST (FactoryBank, EveryValueNamesAParameterAndLiesInItsRange)
{
    // Keyed by std::string, so each juce::String id is converted before the lookup.
    std::map<std::string, expected::Param> params;
    for (const auto& p : expected::params())
        params[p.id] = p;

    // These ids must appear in no program at all, which is checked per program below.
    const char* untouched[] = { "anslag", "b_till_a", "bojning", "bredd", "ch_djup", "ch_hast",
                                "dl_pingpong", "nav_b", "niva", "rv_damp", "m14_kalla", "m15_kalla", "m16_kalla" };

    for (size_t n = 0; n < bank().size(); ++n)
    {
        for (const auto& [id, value] : bank()[n].values)
        {
            const auto it = params.find (id.toStdString());
            // ASSERT ends the test at the first unknown id, because param would otherwise be read
            // from end().
            ASSERT_NE (it, params.end()) << n << " " << id;
            const auto& param = it->second;
            // A NaN value fails here as well, since both comparisons are false.
            EXPECT_TRUE (value >= param.min && value <= param.max) << n << " " << id << " " << value;
            // A parameter of any kind other than floating must hold a whole number.
            if (param.kind != expected::Kind::floating)
            {
                EXPECT_EQ (value, std::floor (value)) << n << " " << id;
            }
        }
        for (const char* id : untouched)
            EXPECT_EQ (countOf (bank()[n], id), 0) << n << " " << id;
    }
}

TEST (FactoryBank, SlotUseAndMacroLabelsPerCategory)
{
    struct Case { const char* category; int minSlots, maxSlots, namedMacros; };
    // slotsUsed is the highest slot written, so min and max bound that number. SYRA may reach 10
    // or 11 depending on the step branch that AcidBranches checks. INIT is not listed.
    const Case cases[] = {
        { "BAS", 9, 9, 8 },    { "SUB", 4, 4, 4 },   { "SYRA", 10, 11, 8 }, { "LEAD", 11, 11, 8 },
        { "STAB", 8, 8, 8 },   { "PAD", 11, 11, 8 }, { "PLOCK", 5, 5, 5 },  { "KLANG", 5, 5, 4 },
        { "ATMO", 12, 12, 8 }, { "SEKVENS", 13, 13, 8 }, { "PERK", 6, 6, 4 }, { "FX", 8, 8, 4 },
        { "RÖST", 6, 6, 4 },
    };
    for (const auto& k : cases)
    {
        const auto& block = blockOf (k.category);
        for (int n = block.first; n < block.first + block.count; ++n)
        {
            const auto& p = bank()[(size_t) n];
            EXPECT_GE (slotsUsed (p), k.minSlots) << n;
            EXPECT_LE (slotsUsed (p), k.maxSlots) << n;
            int named = 0;
            for (const auto& m : p.macroNames)
                named += m.isNotEmpty() ? 1 : 0;
            EXPECT_EQ (named, k.namedMacros) << n;
        }
    }
}

TEST (FactoryBank, BassSlotNumbering)
{
    const auto& p = bank()[1];
    // Slot s carries source 11 + s, so slot 1 holds 12 and slot 8 holds 19, the same rule
    // MacroUsesSourceElevenPlusItsNumber pins for a macro's slot.
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ (lastValue (p, "m" + juce::String (s) + "_kalla"), (float) (11 + s));
    EXPECT_EQ (lastValue (p, "m9_kalla"), 6.0f);
    EXPECT_EQ (lastValue (p, "m9_mal"), 13.0f);
}

TEST (FactoryBank, WarpWrittenTwiceWhereARecipeOverridesTheChamberWriter)
{
    // Every SUB and ATMO program writes a_vrid exactly twice, and the later, nonzero value is the
    // one that applies.
    for (const char* category : { "SUB", "ATMO" })
    {
        const auto& block = blockOf (category);
        for (int n = block.first; n < block.first + block.count; ++n)
        {
            const auto& p = bank()[(size_t) n];
            EXPECT_EQ (countOf (p, "a_vrid"), 2) << n;
            EXPECT_NE (lastValue (p, "a_vrid"), 0.0f) << n;
        }
    }
    // Index 41 is the first SUB program, and its surviving value is 1.
    EXPECT_EQ (lastValue (bank()[41], "a_vrid"), 1.0f);
}

TEST (FactoryBank, AcidBranches)
{
    const auto& block = blockOf ("SYRA");
    int fullPosition = 0, withSteps = 0;
    for (int n = block.first; n < block.first + block.count; ++n)
    {
        const auto& p = bank()[(size_t) n];
        fullPosition += lastValue (p, "a_pos") == 1.0f ? 1 : 0;
        // The step branch shows as one steg_1 pair. It adds a slot, which moves the later slot
        // numbers up by one.
        const bool steps = countOf (p, "steg_1") == 1;
        withSteps += steps ? 1 : 0;
        EXPECT_EQ (slotsUsed (p), steps ? 11 : 10) << n;
        // Macro 6 "STEGVERK" and the zero step routing sit right after the step branch.
        EXPECT_EQ (lastValue (p, "m" + juce::String (steps ? 8 : 7) + "_kalla"), 17.0f) << n;
        EXPECT_EQ (lastValue (p, "m" + juce::String (steps ? 9 : 8) + "_kalla"), 5.0f) << n;
    }
    // Of the 24 SYRA programs, 9 end with a_pos at exactly 1.0 and 13 take the step branch.
    EXPECT_EQ (fullPosition, 9);
    EXPECT_EQ (withSteps, 13);
}

TEST (FactoryBank, EffectSweepsRiseInHalfTheFxPrograms)
{
    const auto& block = blockOf ("FX");
    int rising = 0;
    for (int n = block.first; n < block.first + block.count; ++n)
    {
        const auto& p = bank()[(size_t) n];
        const float pitch = lastValue (p, "m1_mangd");
        const float cutoff = lastValue (p, "m2_mangd");
        // Both amounts must share a sign, so each program moves pitch and cutoff the same way.
        EXPECT_EQ (pitch > 0.0f, cutoff > 0.0f) << n;
        EXPECT_EQ (std::abs (cutoff), 0.6f) << n;
        EXPECT_EQ (countOf (p, "e3_loop"), 0) << n;
        rising += pitch > 0.0f ? 1 : 0;
    }
    // Exactly 8 of the 16 FX programs rise.
    EXPECT_EQ (rising, 8);
}

TEST (FactoryBank, SequenceStepsRespectTheDownbeats)
{
    const auto& block = blockOf ("SEKVENS");
    for (int n = block.first; n < block.first + block.count; ++n)
        for (int s : { 1, 5, 9, 13 })
            EXPECT_GE (lastValue (bank()[(size_t) n], "steg_" + juce::String (s)), 0.4f) << n;
}

TEST (FactoryBank, SameBankEveryBuild)
{
    // Rebuilt in two stages, build and then makeNamesUnique, because the suffixes depend on the
    // whole list; the result must equal the bank entry for entry.
    std::vector<vn::Preset> again;
    vn::presetgen::build (again);
    vn::presetgen::makeNamesUnique (again);

    ASSERT_EQ (again.size(), bank().size());
    for (size_t n = 0; n < again.size(); ++n)
    {
        const auto& a = again[n];
        const auto& b = bank()[n];
        // ASSERT stops at the first mismatch rather than reporting every later program.
        ASSERT_EQ (a.name, b.name);
        ASSERT_EQ (a.category, b.category);
        ASSERT_EQ (a.values.size(), b.values.size()) << n;
        for (size_t k = 0; k < a.values.size(); ++k)
        {
            ASSERT_EQ (a.values[k].first, b.values[k].first);
            ASSERT_EQ (bitsOf (a.values[k].second), bitsOf (b.values[k].second)) << n << " " << a.values[k].first;
        }
        for (int m = 0; m < 8; ++m)
            ASSERT_EQ (a.macroNames[m], b.macroNames[m]);
    }
}

// The bank must not change from one machine or compiler to the next: this fingerprint covers
// every name, category, macro label, id and value bit of all 297 programs.
TEST (FactoryBank, Fingerprint)
{
    uint32_t h = 0x811C9DC5u;
    // Each input word is XORed into h and then passed through lowbias32, so the order of inputs
    // changes the result.
    auto mix = [&h] (uint32_t x) { h = lowbias32 (h ^ x); };
    auto mixText = [&] (const juce::String& s)
    {
        // Mixes one byte at a time, and then 0xFF, which never occurs in UTF-8, closes each
        // string. Adjacent strings therefore cannot run into each other: "ab","c" hashes
        // differently from "a","bc".
        for (auto* c = s.toRawUTF8(); *c != 0; ++c)
            mix ((uint8_t) *c);
        mix (0xFFu);
    };
    for (const auto& p : bank())
    {
        mixText (p.category);
        mixText (p.name);
        // All eight labels are mixed, empty ones included, and each adds its terminator.
        for (const auto& m : p.macroNames)
            mixText (m);
        for (const auto& [id, value] : p.values)
        {
            mixText (id);
            // The value's bit pattern is mixed in, so even a one-ulp change alters h.
            mix (bitsOf (value));
        }
    }
    EXPECT_EQ (h, 3167655611u);
}

// Two threads race for the first call; both must get the one list, built once.
[[noreturn]] void raceForTheBank()
{
    // Both threads spin until go is set, so their first calls to vn::presets() start as close
    // together as possible.
    std::atomic<bool> go { false };
    const std::vector<vn::Preset>* seen[2] = {};
    auto call = [&] (int k)
    {
        while (! go.load())
            std::this_thread::yield();
        seen[k] = &vn::presets();
    };
    std::thread a (call, 0), b (call, 1);
    go = true;
    a.join();
    b.join();
    // Exits with 0 only when both threads got the same vector and it holds 297 programs, and
    // EXPECT_EXIT checks that code.
    std::exit (seen[0] == seen[1] && seen[0]->size() == 297 ? 0 : 1);
}

// Run in a fresh process, so that no earlier test has built the bank already.
TEST (FactoryBankDeathTest, TwoThreadsGetOneList)
{
    // The threadsafe style makes gtest run the child by re-executing the test binary for this one
    // test, so the bank has not been built in the child yet.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (raceForTheBank(), ::testing::ExitedWithCode (0), "");
}
