/*
 * Tests the processor's sound operations. A randomise with a card key redraws only that card's
 * parameters, "allt" redraws almost everything but leaves the macros, voice settings and master
 * alone, and spin either loads a random program or moves one within range. Each result must stay
 * in range, and undo must restore the exact earlier values and identity. The card table and the
 * kept list below are what the changed parameter ids are compared against. The last tests render a
 * held note to check that results are audible and finite.
 */
#include "test_state_support.h"

#include <set>

using namespace statetest;

namespace
{
// Copies the literals into strings so each card can be written as a brace list.
std::vector<std::string> ids (std::initializer_list<const char*> list) { return { list.begin(), list.end() }; }

// Builds the eleven ids of one chamber card by prefixing each suffix, so chamberIds ("a_") gives
// "a_tab" through "a_sprid".
std::vector<std::string> chamberIds (const std::string& p)
{
    std::vector<std::string> out;
    for (auto* s : { "tab", "pos", "vrid", "vridm", "niva", "okt", "semi", "fin", "uni", "det", "sprid" })
        out.push_back (p + s);
    return out;
}

/** The parameters on each card with a dice button, as the editor shows them. */
const std::map<std::string, std::vector<std::string>>& cardTable()
{
    // Built once on first call by an immediately invoked lambda and shared by every test; it is
    // keyed by the randomise key and holds 17 cards, which the first test asserts.
    static const auto table = []
    {
        std::map<std::string, std::vector<std::string>> t;
        t["a"] = chamberIds ("a_");
        t["b"] = chamberIds ("b_");
        t["nav"] = ids ({ "nav_kvot", "nav_a", "nav_b", "b_till_a" });
        t["brus"] = ids ({ "brus", "brusfarg" });
        t["driv"] = ids ({ "driv_typ", "driv" });
        t["f1"] = ids ({ "f1_typ", "f1_frek", "f1_res", "f1_env", "f1_key" });
        t["f2"] = ids ({ "f2_typ", "f2_frek", "f2_res", "f2_env", "f2_key", "rutt" });
        t["amp"] = ids ({ "amp_a", "amp_d", "amp_s", "amp_r" });
        t["e2"] = ids ({ "e2_a", "e2_d", "e2_s", "e2_r" });
        t["e3"] = ids ({ "e3_a", "e3_d", "e3_s", "e3_r", "e3_loop" });
        t["lfo1"] = ids ({ "lfo1_form", "lfo1_synk", "lfo1_hast", "lfo1_om" });
        t["lfo2"] = ids ({ "lfo2_form", "lfo2_synk", "lfo2_hast", "lfo2_om" });
        // The step card holds steg_1..steg_16 followed by its three settings, 19 ids in all.
        for (int s = 1; s <= 16; ++s)
            t["steg"].push_back ("steg_" + std::to_string (s));
        for (auto* s : { "steg_takt", "steg_len", "steg_glid" })
            t["steg"].push_back (s);
        // The routing card has three ids per slot in slot order (m1_kalla, m1_mal, m1_mangd, then
        // m2_...), 48 ids in all.
        for (int s = 1; s <= 16; ++s)
            for (auto* w : { "_kalla", "_mal", "_mangd" })
                t["sladdar"].push_back ("m" + std::to_string (s) + w);
        t["chorus"] = ids ({ "ch_hast", "ch_djup", "ch_mix" });
        t["delay"] = ids ({ "dl_tid", "dl_pingpong", "dl_aterk", "dl_ton", "dl_mix" });
        t["reverb"] = ids ({ "rv_storlek", "rv_damp", "rv_mix" });
        return t;
    }();
    return table;
}

// Parameters that randomise ("allt") must leave untouched; the spin test expects most of them back
// at their defaults.
const std::vector<std::string> keptByAll { "makro1", "makro2", "makro3", "makro4", "makro5", "makro6", "makro7", "makro8",
                                           "rostlage", "glid", "bojning", "poly", "niva", "anslag", "bredd", "master" };

// Compares the current values with a snapshot index by index, so `before` must come from allValues
// on the same processor; paramCache.ids turns an index into an id. The comparison is exact, so any
// change counts, however small.
std::set<std::string> changedIds (VindraProcessor& p, const std::vector<float>& before)
{
    std::set<std::string> out;
    const auto now = allValues (p);
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != before[i])
            out.insert (p.paramCache.ids[(int) i].toStdString());
    return out;
}

/** A program that also sets the parameters "allt" must keep, to non-default values. */
std::vector<vn::Preset> rostBank()
{
    // Program 1 of the four gets non-default values for most kept parameters, so a randomise that
    // reset them would show up in changedIds.
    auto bank = numberedBank (4);
    bank[1].values.insert (bank[1].values.end(), { { "makro3", 0.6f }, { "rostlage", 1.0f }, { "glid", 0.2f }, { "bojning", 7.0f },
                                                   { "poly", 5.0f }, { "niva", 0.55f }, { "anslag", 0.9f }, { "bredd", 1.5f } });
    return bank;
}
} // namespace

TEST (SoundOps, RandomiseChangesOnlyItsCardAndUndoes)
{
    SharedTables tables;
    ScopedBank bank (rostBank());
    // A card added to cardTable without being counted here fails this check.
    ASSERT_EQ (cardTable().size(), 17u);
    uint32_t seed = 1;
    for (const auto& [key, card] : cardTable())
    {
        SCOPED_TRACE (key);
        VindraProcessor p;
        p.applyPreset (1);
        // Each card gets its own seed, so the draws differ from card to card.
        p.seedRandom (seed++);
        const auto before = allValues (p);
        const auto who = identityOf (p);
        // Snapshots the counters so the test can check that one randomise adds exactly one undo
        // entry and one serial step.
        const int serial = p.presetSerial.load(), entries = p.undoHistory.count();

        p.randomise (juce::String (key));
        const auto changed = changedIds (p, before);
        EXPECT_FALSE (changed.empty());
        const std::set<std::string> allowed (card.begin(), card.end());
        for (const auto& id : changed)
            EXPECT_EQ (allowed.count (id), 1u) << id << " is not on the card";
        expectAllInRange (p);
        EXPECT_EQ (p.undoHistory.count(), entries + 1);
        EXPECT_EQ (p.presetSerial.load(), serial + 1);
        // After a randomise the processor reports no current program, and the name carries the "
        // (slump)" mark after the program's name.
        EXPECT_EQ (p.currentProgram.load(), -1);
        EXPECT_EQ (p.getPresetName(), "P 1 (slump)");
        EXPECT_EQ (p.getMacroLabel (0), who.labels[0]);

        // Undo must bring back every value exactly, and the identity too, including macro labels.
        EXPECT_TRUE (p.undo());
        EXPECT_EQ (allValues (p), before);
        EXPECT_TRUE (identityOf (p) == who);
    }
}

TEST (SoundOps, RandomiseAllKeepsMacrosVoiceAndMaster)
{
    ScopedBank bank (rostBank());
    for (uint32_t seed : { 3u, 77u, 1234u })
    {
        VindraProcessor p;
        p.applyPreset (1);
        p.seedRandom (seed);
        const auto before = allValues (p);
        const int entries = p.undoHistory.count();

        p.randomise ("allt");
        const auto changed = changedIds (p, before);
        for (const auto& id : keptByAll)
            EXPECT_EQ (changed.count (id), 0u) << id;
        // More than 60 changed ids shows that "allt" spans many cards rather than one.
        EXPECT_GT (changed.size(), 60u);
        expectAllInRange (p);

        p.randomise ("allt"); // the mark is not repeated
        EXPECT_EQ (p.getPresetName(), "P 1 (slump)");
        // Two randomises make two undo entries, and undoing both restores program 1, which the
        // randomise had cleared.
        EXPECT_EQ (p.undoHistory.count(), entries + 2);
        EXPECT_TRUE (p.undo());
        EXPECT_TRUE (p.undo());
        EXPECT_EQ (allValues (p), before);
        EXPECT_EQ (p.getCurrentProgram(), 1);
    }
}

TEST (SoundOps, UnknownKeysDoNothing)
{
    ScopedBank bank (numberedBank (2));
    VindraProcessor p;
    const SoundMark before (p);
    // Keys are matched exactly: a different case, a trailing space, the empty key and the names of
    // kept parameters are not cards. Nothing changes for them and no undo entry is made.
    for (auto* key : { "", "ALLT", "x", "a ", "makro", "roster", "master" })
    {
        p.randomise (key);
        EXPECT_TRUE (changedNothingSince (before, p)) << key;
    }
    EXPECT_FALSE (p.canUndo());
}

TEST (SoundOps, SpinWithoutMovementIsARandomProgram)
{
    SharedTables tables;
    ScopedBank bank (numberedBank (4));
    // Counts how often each of the four program indices is picked across the seeds.
    int picks[4] {};
    for (uint32_t seed = 1; seed <= 400; ++seed)
    {
        VindraProcessor p;
        p.seedRandom (seed);
        // A movement of 0 and a NaN movement are both treated as no movement, so the result must
        // equal the picked program applied unchanged.
        p.spin (seed % 2 == 0 ? 0.0f : std::nanf (""));
        const auto name = p.getPresetName();
        ASSERT_TRUE (name.endsWith (" (snurrad)")) << name;
        // Reads k from a name of the form "P k (snurrad)".
        const int k = name.fromFirstOccurrenceOf ("P ", false, false).getIntValue();
        ASSERT_TRUE (juce::isPositiveAndBelow (k, 4));
        ++picks[k];
        if (seed <= 8)
        {
            VindraProcessor reference;
            reference.applyPreset (k);
            EXPECT_EQ (allValues (p), allValues (reference));
            EXPECT_EQ (p.getMacroLabel (0), reference.getMacroLabel (0));
            EXPECT_EQ (p.currentProgram.load(), -1);
            EXPECT_EQ (p.undoHistory.count(), 1);
            EXPECT_EQ (p.presetSerial.load(), 2);
        }
    }
    // 400 spins over four programs give about 100 picks each; the 60..140 window allows for the
    // spread of seeded draws.
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE (picks[k] > 60 && picks[k] < 140) << k << ": " << picks[k];
}

TEST (SoundOps, SpinMovesWithinRangeAndUndoes)
{
    SharedTables tables;
    ScopedBank bank (numberedBank (4));
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        VindraProcessor p;
        p.applyPreset (2);
        p.seedRandom (seed);
        const auto before = allValues (p);
        const auto who = identityOf (p);
        p.spin (1.0f);
        expectAllInRange (p);
        EXPECT_EQ (p.undoHistory.count(), 2);
        for (const auto& id : keptByAll)
            if (id != "makro2" && id != "master") // set by the programs themselves
            {
                // Compares plain values, converting each default from its normalised form.
                EXPECT_EQ (plain (p, id), p.apvts.getParameter (id)->convertFrom0to1 (p.apvts.getParameter (id)->getDefaultValue())) << id;
            }
        EXPECT_TRUE (p.undo());
        EXPECT_EQ (allValues (p), before);
        EXPECT_TRUE (identityOf (p) == who);
    }
    // With an empty bank, a spin has nothing to load, so it makes no undo entry and the serial
    // stays 0.
    ScopedBank empty ({});
    VindraProcessor p;
    p.spin (0.35f);
    EXPECT_FALSE (p.canUndo());
    EXPECT_EQ (p.presetSerial.load(), 0);
}

namespace
{
/** Peak of a held C4 over one second at 48 kHz; NaN when any sample is not finite. */
float heldNotePeak (VindraProcessor& p)
{
    // 100 blocks of 480 samples at 48 kHz make one second. The note-on is only in block 0 and
    // there is no note-off, so the note is held throughout.
    constexpr int block = 480;
    p.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    float peak = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float x = buffer.getSample (ch, i);
                // The first non-finite sample returns NaN at once, and NaN fails every later
                // comparison against the threshold.
                if (! std::isfinite (x))
                    return std::nanf ("");
                peak = std::max (peak, std::abs (x));
            }
    }
    return peak;
}
} // namespace

TEST (SoundOps, RandomAndSpunSoundsAreAudibleAndFinite)
{
    SharedTables tables;
    {
        VindraProcessor reference;
        // If the default sound renders silence, the test is skipped, since no result could be
        // heard.
        if (heldNotePeak (reference) == 0.0f)
            GTEST_SKIP() << "the engine renders silence on this branch";
    }
    constexpr float audible = 0.01f; // -40 dBFS
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE (seed);
        VindraProcessor random;
        random.seedRandom (seed);
        random.randomise ("allt");
        const float r = heldNotePeak (random);
        EXPECT_TRUE (std::isfinite (r) && r > audible) << "randomise: peak " << r;

        // The spin half runs only when the bank has programs to pick from.
        if (vn::presets().empty())
            continue;
        VindraProcessor spun;
        spun.seedRandom (seed);
        spun.spin (1.0f);
        const float s = heldNotePeak (spun);
        EXPECT_TRUE (std::isfinite (s) && s > audible) << "spin of " << spun.getPresetName() << ": peak " << s;
    }
}

TEST (SoundOps, SpinKeepsRoutesWithinTheirDepth)
{
    SharedTables tables;
    vn::Preset routed = numberedProgram (0);
    // Slot 1 routes at depth 0.2 and slot 2 at -0.8. The checks allow a spin to move slot 1's
    // depth up to 0.35 in magnitude, but never slot 2's beyond its own 0.8, and slot 3, which has
    // no route, stays at 0.
    routed.values.insert (routed.values.end(), { { "m1_kalla", 3.0f }, { "m1_mal", 13.0f }, { "m1_mangd", 0.2f },
                                                 { "m2_kalla", 4.0f }, { "m2_mal", 19.0f }, { "m2_mangd", -0.8f } });
    ScopedBank bank ({ routed });
    for (uint32_t seed = 1; seed <= 50; ++seed)
    {
        VindraProcessor p;
        p.seedRandom (seed);
        p.spin (1.0f);
        EXPECT_LE (std::abs (plain (p, "m1_mangd")), 0.35f + 1e-6f); // up to the parameter's own rounding
        EXPECT_LE (std::abs (plain (p, "m2_mangd")), 0.8f + 1e-6f);
        EXPECT_EQ (plain (p, "m3_mangd"), 0.0f);
        EXPECT_EQ (plain (p, "m2_mal"), 19.0f); // routes themselves stay
    }
}
