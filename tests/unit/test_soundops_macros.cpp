// "SLUMPA ALLT" keeps the macros, and so does the "SLADDAR" dice: on every factory program each
// slot routed from a macro survives exactly, and the macro still moves the sound.

#include "core/SoundAudition.h"
#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Slot
{
    float source, target, amount;
    bool operator== (const Slot& o) const { return source == o.source && target == o.target && amount == o.amount; }
};

Slot slotOf (VindraProcessor& p, int s)
{
    auto value = [&] (const char* suffix) { return p.apvts.getRawParameterValue (vn::mid (s, suffix))->load(); };
    return { value ("kalla"), value ("mal"), value ("mangd") };
}

bool routesAMacro (const Slot& slot)
{
    return vn::isMacroSource ((int) slot.source) && slot.target != vn::modDst::none && slot.amount != 0.0f;
}

/** True when a held middle C with macro k (1..8) at 1 differs from one with it at 0 by more
    than -80 dBFS in some sample within a second. */
bool macroMovesTheSound (const vn::Params& params, int k, vn::soundops::HeldMiddleC (&notes)[2])
{
    auto atZero = params, atOne = params;
    atZero.makro[k - 1] = 0.0f;
    atOne.makro[k - 1] = 1.0f;
    notes[0].start (atZero);
    notes[1].start (atOne);
    while (notes[0].next (atZero) && notes[1].next (atOne))
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < vn::soundops::HeldMiddleC::chunk; ++i)
                if (std::abs (notes[0].output().getSample (ch, i) - notes[1].output().getSample (ch, i)) > 1.0e-4f)
                    return true;
    return false;
}

struct MacrosKept : ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (MacrosKept, RoutedMacroSlotsStayAndStillMoveTheSound)
{
    const juce::String section (GetParam());
    const auto& bank = vn::presets();
    VindraProcessor p;
    vn::soundops::HeldMiddleC notes[2];
    vn::Params params;
    int programsWithMacros = 0, deadInProgram = 0;
    for (int program = 0; program < (int) bank.size(); ++program)
    {
        const auto& name = bank[(size_t) program].name;
        p.applyPreset (program);
        std::vector<std::pair<int, Slot>> routed;
        for (int s = 0; s < vn::numSlots; ++s)
            if (const auto slot = slotOf (p, s); routesAMacro (slot))
                routed.push_back ({ s, slot });
        if (routed.empty())
            continue;
        ++programsWithMacros;

        // A few factory routes move nothing in their own program: a warp amount with the warp
        // mode off, a position pushed up from a table's end, a hub depth over a hub at no depth.
        // "allt" draws what each route needs, so afterwards every routed macro moves the sound;
        // "sladdar" leaves the rest of the sound, so it is held to the macros that moved before.
        std::set<int> working, all;
        p.paramCache.read (params);
        for (const auto& [s, slot] : routed)
        {
            const int k = (int) slot.source - vn::modSrc::macro1 + 1;
            all.insert (k);
            if (macroMovesTheSound (params, k, notes))
                working.insert (k);
            else
                ++deadInProgram;
        }

        p.seedRandom ((uint32_t) program);
        p.randomise (section);
        for (const auto& [s, slot] : routed)
            EXPECT_TRUE (slotOf (p, s) == slot) << name << ": slot " << s + 1;
        p.paramCache.read (params);
        for (int k : section == "allt" ? all : working)
            EXPECT_TRUE (macroMovesTheSound (params, k, notes)) << name << ": MAKRO " << k << " moves nothing";
    }
    EXPECT_GT (programsWithMacros, 250);
    RecordProperty ("macrosDeadInTheirProgram", deadInProgram);
}

INSTANTIATE_TEST_SUITE_P (SoundOps, MacrosKept, ::testing::Values ("allt", "sladdar"),
                          [] (const ::testing::TestParamInfo<const char*>& shard) { return std::string (shard.param); });
