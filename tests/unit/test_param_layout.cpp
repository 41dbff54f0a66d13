/*
 * Checks that the processor's parameter layout matches the expected table row by row (ID, name,
 * empty label, version hint 1, range, default and parameter class by kind), and that the canonical
 * ID list keeps the same order. It also pins the value-text functions, choice and modulation name
 * tables, skewed and stepped ranges at mid-travel, the slot ID helpers and the clamped beat
 * tables. LayoutTest gives each test a fresh VindraProcessor and finds parameters by ID in its
 * state tree.
 */
#include "common/ParamTable.h"
#include "core/ParamLayout.h"
#include "core/VindraProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Builds the juce::String from UTF-8 bytes, so table entries with non-ASCII letters compare as the
// same characters the processor holds.
juce::String u8 (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }


struct LayoutTest : ::testing::Test
{
    VindraProcessor processor;

    // ASSERT_* macros only work in functions returning void, so a missing ID is reported by a
    // non-fatal EXPECT whose message carries the ID.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST_F (LayoutTest, BuildsEveryParameterOfTheTableInCanonicalOrder)
{
    const auto table = expected::params();
    const auto& params = processor.getParameters();
    // Both counts are asserted first, so the loop can index the table and the processor's
    // parameters with the same i.
    ASSERT_EQ (table.size(), 156u);
    ASSERT_EQ (params.size(), 156);

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);
        // getParameters() holds base-class pointers; the cast reaches the normalisable range and
        // ID, and a null result means the parameter has no range.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), u8 (row.id));
        // The 1000-character limit is large enough that no name is cut short before it is
        // compared.
        EXPECT_EQ (p->getName (1000), u8 (row.name));
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        // Skew is compared with an absolute tolerance of 1e-6 instead of float ULPs.
        EXPECT_NEAR (range.skew, row.skew, 1e-6);
        // The default is stored normalised, so it goes back through the range before it is
        // compared with the table's plain default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.def);

        switch (row.kind)
        {
            case expected::Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices.size(), row.numChoices);
                break;
            }
            case expected::Kind::toggle: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case expected::Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
        }
    }
    // The cached canonical IDs must list the same 156 IDs in the table's order, the same order the
    // processor's parameters were checked in above.
    EXPECT_EQ (vn::ParamCache::canonicalIds().size(), 156);
    for (int i = 0; i < 156; ++i)
        EXPECT_EQ (vn::ParamCache::canonicalIds()[i], u8 (table[(size_t) i].id));
}

// For each float parameter, getText at normalised 0, 0.37 and 1 must equal the text function named
// in its row applied to the plain value. fns.at throws for a name missing from the map, which
// fails the test.
TEST_F (LayoutTest, FloatParametersUseTheirTextFunction)
{
    // One probe value per text function, checked against the function itself.
    const std::map<std::string, juce::String (*) (float, int)> fns {
        { "percent", vn::percentText }, { "signedPercent", vn::signedPercentText }, { "time", vn::timeText },
        { "integer", vn::integerText }, { "cents", vn::centsText }, { "twoDecimals", vn::twoDecimalsText },
        { "cutoff", vn::cutoffText }, { "hertz", vn::hertzText }, { "decibels", vn::decibelsText }
    };
    for (const auto& row : expected::params())
    {
        if (row.kind != expected::Kind::floating)
            continue;
        SCOPED_TRACE (row.id);
        auto& p = param (u8 (row.id));
        for (float norm : { 0.0f, 0.37f, 1.0f })
        {
            const float plain = p.convertFrom0to1 (norm);
            EXPECT_EQ (p.getText (norm, 100), fns.at (row.text) (plain, 100));
        }
    }
}

TEST_F (LayoutTest, ChoiceTextsAreExact)
{
    // convertTo0to1 (1.0f) turns choice index 1 into a normalised value, so getText returns the
    // second choice's name.
    EXPECT_EQ (param ("a_tab").getText (param ("a_tab").convertTo0to1 (1.0f), 100), u8 ("SÅGBLAD"));
    EXPECT_EQ (vn::tableName (23), "MOLN");
    EXPECT_EQ (vn::srcName (11), "AMP-ENV");
    EXPECT_EQ (vn::dstName (11), u8 ("B → A"));
    EXPECT_EQ (vn::dstName (23), u8 ("TONHÖJD"));
    EXPECT_EQ (vn::syncNames()[11], "1 TAKT");
    EXPECT_EQ (vn::delayTimeNames()[5], "1/8T");
    // Six step rates, the same count as the six stepBeats entries checked below.
    EXPECT_EQ (vn::stepRateNames().size(), 6);
    EXPECT_EQ (vn::lfoShapeNames()[5], "S&H");
    auto* mal = dynamic_cast<juce::AudioParameterChoice*> (&param ("m3_mal"));
    ASSERT_NE (mal, nullptr);
    EXPECT_TRUE (mal->choices.contains (u8 ("B → A")));
}

// macroSource takes a 1-based macro number, so macroSource (1) and macroSource (numMacros) are the
// first and last macro.
TEST (ModRouting, NumbersNameTheLayoutsChoices)
{
    ASSERT_EQ (vn::sourceNames().size(), vn::numModSources);
    ASSERT_EQ (vn::destinationNames().size(), vn::numModDestinations);
    const std::pair<int, const char*> sources[] { { vn::modSrc::env2, "ENV 2" }, { vn::modSrc::steps, "STEGVERK" },
                                                  { vn::modSrc::modWheel, "MODHJUL" }, { vn::modSrc::ampEnv, "AMP-ENV" },
                                                  { vn::macroSource (1), "MAKRO 1" }, { vn::macroSource (vn::numMacros), "MAKRO 8" } };
    for (auto [n, name] : sources)
        EXPECT_EQ (vn::srcName (n), u8 (name)) << n;
    const std::pair<int, const char*> destinations[] { { vn::modDst::aPitch, "A TON" }, { vn::modDst::bToA, "B → A" },
                                                       { vn::modDst::f1Cutoff, "F1 FREKVENS" }, { vn::modDst::f2Res, "F2 RESONANS" },
                                                       { vn::modDst::volume, "VOLYM" }, { vn::modDst::pitch, "TONHÖJD" },
                                                       { vn::modDst::reverb, "REVERB" } };
    for (auto [n, name] : destinations)
        EXPECT_EQ (vn::dstName (n), u8 (name)) << n;
    EXPECT_FALSE (vn::isMacroSource (vn::modSrc::ampEnv));
    EXPECT_TRUE (vn::isMacroSource (vn::macroSource (8)));
    // numModSources is one past the last source, so it is not a macro.
    EXPECT_FALSE (vn::isMacroSource (vn::numModSources));
}

TEST (ValueTexts, Cases)
{
    struct Case { juce::String (*fn) (float, int); float v; const char* text; };
    // The cutoff cases fit 20·1000^v Hz: 0.5 gives 632.5 Hz, shown as "632 Hz", and 0.72 gives
    // about 2890 Hz, shown as "2.9 kHz". 0.9996 s still reads "1000 ms", while only 1.0 reads
    // "1.00 s".
    const Case cases[] = {
        { vn::percentText, 0.25f, "25 %" },        { vn::percentText, 0.125f, "12 %" },
        { vn::percentText, 2.0f, "200 %" },        { vn::signedPercentText, 0.35f, "+35" },
        { vn::signedPercentText, -0.3f, "-30" },   { vn::signedPercentText, 0.0f, "0" },
        { vn::timeText, 0.003f, "3 ms" },          { vn::timeText, 0.9996f, "1000 ms" },
        { vn::timeText, 0.999f, "999 ms" },        { vn::timeText, 1.0f, "1.00 s" },
        { vn::timeText, 1.5f, "1.50 s" },          { vn::integerText, -12.0f, "-12" },
        { vn::centsText, -7.4f, "-7 c" },          { vn::twoDecimalsText, 2.0f, "2.00" },
        { vn::cutoffText, 0.0f, "20 Hz" },         { vn::cutoffText, 0.5f, "632 Hz" },
        { vn::cutoffText, 0.72f, "2.9 kHz" },      { vn::cutoffText, 1.0f, "20.0 kHz" },
        { vn::hertzText, 1.0f, "1.00 Hz" },        { vn::decibelsText, -3.0f, "-3.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.fn (c.v, 0), juce::String (c.text)) << c.v;
}

// The expected values come from each range's skew.
TEST_F (LayoutTest, SkewAndIntervalMidTravel)
{
    EXPECT_NEAR (param ("amp_a").convertFrom0to1 (0.5f), 0.6405f, 5e-4);
    EXPECT_NEAR (param ("amp_d").convertFrom0to1 (0.5f), 0.8046f, 5e-4);
    EXPECT_NEAR (param ("amp_r").convertFrom0to1 (0.5f), 0.9646f, 5e-4);
    EXPECT_NEAR (param ("nav_kvot").convertFrom0to1 (0.5f), 2.0f, 1e-3);
    EXPECT_NEAR (param ("lfo1_hast").convertFrom0to1 (0.5f), 2.0f, 1e-3);
    EXPECT_FLOAT_EQ (param ("amp_a").convertFrom0to1 (0.0f), 0.0005f);
    EXPECT_FLOAT_EQ (param ("amp_a").convertFrom0to1 (1.0f), 8.0f);
    // The octave range has a whole-number interval, so normalised 0.6 snaps to exactly 1.
    EXPECT_FLOAT_EQ (param ("a_okt").convertFrom0to1 (0.6f), 1.0f);

    auto& master = param ("master");
    // Every position of master must land on a whole number of 0.1 dB steps counted from -24 dB, so
    // its interval snaps any normalised input.
    for (float norm = 0.0f; norm <= 1.0f; norm += 0.0137f)
    {
        const float db = master.convertFrom0to1 (norm);
        const float steps = (db + 24.0f) / 0.1f;
        EXPECT_NEAR (steps, std::round (steps), 1e-3) << db;
    }
}

// Index 0 gives "a" and 5 gives "b", filter 0 gives f1 and -1 gives f2, and the modulation slot
// index is 0-based (0 → m1, 15 → m16).
TEST (IdHelpers, ChamberFilterSlotIds)
{
    EXPECT_EQ (vn::oid (0, "pos"), "a_pos");
    EXPECT_EQ (vn::oid (5, "pos"), "b_pos");
    EXPECT_EQ (vn::fid (0, "typ"), "f1_typ");
    EXPECT_EQ (vn::fid (-1, "res"), "f2_res");
    EXPECT_EQ (vn::mid (0, "kalla"), "m1_kalla");
    EXPECT_EQ (vn::mid (15, "mal"), "m16_mal");
}

TEST (BeatTables, EntriesAndClamping)
{
    const double sync[] = { 0, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1, 1.5, 2, 3, 4, 8, 16, 32 };
    // EXPECT_EQ compares doubles exactly, so stepBeats and delayBeats must return these
    // seven-digit literals themselves, not 1/6 or 1/3.
    const double step[] = { 0.125, 0.1666667, 0.25, 0.3333333, 0.5, 1 };
    const double delay[] = { 0.25, 0.5, 0.75, 1, 1.5, 0.3333333, 0.6666667 };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (vn::syncBeats (i), sync[i]) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (vn::stepBeats (i), step[i]) << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (vn::delayBeats (i), delay[i]) << i;
    // Indices past either end clamp to the nearest entry: 20 gives the last sync value, -3 the
    // first delay value and 99 the last step value.
    EXPECT_EQ (vn::syncBeats (20), 32.0);
    EXPECT_EQ (vn::delayBeats (-3), 0.25);
    EXPECT_EQ (vn::stepBeats (99), 1.0);
}
