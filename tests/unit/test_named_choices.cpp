// The engine's named choices follow the parameters' choice lists: same count, same order.

#include "core/ParamLayout.h"
#include "engine/BeatTables.h"
#include "engine/Modulation.h"
#include "engine/PhaseWarp.h"
#include "engine/VoiceMode.h"

#include <gtest/gtest.h>

#include <iterator>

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

TEST (NamedChoices, BeatTablesHaveOneEntryPerChoice)
{
    EXPECT_EQ (vn::syncNames().size(), (int) std::size (vn::beatTables::sync));
    EXPECT_EQ (vn::stepRateNames().size(), (int) std::size (vn::beatTables::step));
    EXPECT_EQ (vn::delayTimeNames().size(), (int) std::size (vn::beatTables::delay));
}
