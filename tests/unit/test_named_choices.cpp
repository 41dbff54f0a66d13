// The engine's named choices follow the parameters' choice lists: same count, same order.

#include "core/ParamLayout.h"
#include "engine/BeatTables.h"
#include "engine/Modulation.h"
#include "engine/PhaseWarp.h"
#include "engine/choices/VoiceMode.h"

#include <gtest/gtest.h>

#include <string>

TEST (NamedChoices, EachEnumCoversItsChoiceListInOrder)
{
    struct Case { const char* what; juce::StringArray names; int count; int last; const char* lastName; };
    const Case cases[] = {
        { "warp mode", vn::warpModeNames(), vn::osc::numWarpModes, vn::osc::warpQuantise, "KVANT" },
        { "LFO shape", vn::lfoShapeNames(), vn::numLfoShapes, (int) vn::LfoShape::smoothRandom, "MJUK SLUMP" },
        { "voice mode", vn::voiceModeNames(), vn::numVoiceModes, (int) vn::VoiceMode::legato, "LEGATO" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.names.size(), c.count) << c.what;
        EXPECT_EQ (c.last, c.count - 1) << c.what;
        EXPECT_EQ (c.names[c.last], c.lastName) << c.what;
    }
    EXPECT_EQ (vn::warpModeNames()[vn::osc::warpSync], "SYNK");
    EXPECT_EQ (vn::lfoShapeNames()[(int) vn::LfoShape::sampleAndHold], "S&H");
    EXPECT_EQ (vn::voiceModeNames()[(int) vn::VoiceMode::mono], "MONO");
}

// Each tempo-synced row's length is the one its text names: "1/n" is 4/n beats, "T" two thirds of
// that, "." one and a half times, "n TAKT(ER)" n bars of four, "FRI" none.
TEST (NamedChoices, EachNoteLengthMatchesItsText)
{
    auto beatsOf = [] (const std::string& text)
    {
        if (text == "FRI")
            return 0.0;
        if (text.find ("TAKT") != std::string::npos)
            return 4.0 * std::stod (text);
        double beats = 4.0 / std::stod (text.substr (2));
        if (text.back() == 'T')
            beats *= 2.0 / 3.0;
        if (text.back() == '.')
            beats *= 1.5;
        return beats;
    };
    auto check = [&] (const char* what, const auto& rows, double (*lookup) (int))
    {
        int i = 0;
        for (const auto& row : rows)
        {
            EXPECT_NEAR (row.beats, beatsOf (row.text), 1.0e-7) << what << " " << row.text;
            EXPECT_EQ (lookup (i++), row.beats) << what << " " << row.text;
        }
    };
    check ("sync", vn::lfoSyncChoices, vn::syncBeats);
    check ("step", vn::stepRateChoices, vn::stepBeats);
    check ("delay", vn::delayTimeChoices, vn::delayBeats);
}
