// Every randomise and spin result plays: a held middle C at 44.1 kHz (the operations listen at
// 48 kHz) peaks above -40 dBFS within a second, for 2,000 seeds per operation; the dice start from
// programs the operations' listening hears, a spin from whatever program it picks. One shard per
// operation, so CTest runs them side by side.

#include "core/SoundAudition.h"
#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace
{
constexpr float audible = 0.01f; // -40 dBFS
constexpr double hostRate = 44100.0;
constexpr int seedsPerOperation = 2000;

/** Which factory programs the operations' listening hears on their own. A dice changes one card
    of the sound it starts from, so it can only promise a heard result from a heard sound; the few
    programs it does not hear are quiet pads and effects whose attack outlasts the second. */
const std::vector<bool>& programsWithMargin()
{
    static const std::vector<bool> list = []
    {
        VindraProcessor p;
        vn::soundops::HeldMiddleC note (vn::soundops::Audition::rate);
        vn::Params params;
        std::vector<bool> out;
        constexpr float margin = vn::soundops::Audition::threshold;
        for (int i = 0; i < (int) vn::presets().size(); ++i)
        {
            p.applyPreset (i);
            p.paramCache.read (params);
            out.push_back (note.peak (params, margin) > margin);
        }
        return out;
    }();
    return list;
}

int programNamed (const juce::String& name)
{
    const auto& bank = vn::presets();
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == name)
            return (int) i;
    return -1;
}

/** 20 factory programs with margin across the categories: one or two of each, and a band-pass
    percussion and a swept effect program on which spins once fell silent. */
const std::vector<int>& startPrograms()
{
    static const std::vector<int> list = []
    {
        const auto& bank = vn::presets();
        std::vector<int> firstOfCategory;
        for (int i = 0; i < (int) bank.size(); ++i)
            if (i == 0 || bank[(size_t) i].category != bank[(size_t) i - 1].category)
                firstOfCategory.push_back (i);
        std::vector<int> out { 257, 282 };
        for (size_t k = 0; out.size() < 20; ++k)
        {
            int i = firstOfCategory[k % firstOfCategory.size()] + 1 + 3 * (int) (k / firstOfCategory.size());
            while (! programsWithMargin()[(size_t) i])
                ++i;
            out.push_back (i);
        }
        return out;
    }();
    return list;
}

struct Operation
{
    std::string name;
    std::function<void (VindraProcessor&)> run;
    bool startsFromProgram = true; // a spin picks its own program
};

std::vector<Operation> operations()
{
    std::vector<Operation> out;
    out.push_back ({ "spin035", [] (VindraProcessor& p) { p.spin (0.35f); }, false });
    out.push_back ({ "spin1", [] (VindraProcessor& p) { p.spin (1.0f); }, false });
    out.push_back ({ "allt", [] (VindraProcessor& p) { p.randomise ("allt"); } });
    for (auto* key : { "a", "b", "nav", "brus", "driv", "f1", "f2", "amp", "e2", "e3", "lfo1", "lfo2", "steg", "sladdar",
                       "chorus", "delay", "reverb" })
        out.push_back ({ key, [k = juce::String (key)] (VindraProcessor& p) { p.randomise (k); } });
    return out;
}

void PrintTo (const Operation& op, std::ostream* os) { *os << op.name; }

struct Audibility : ::testing::TestWithParam<Operation>
{
};
} // namespace

TEST_P (Audibility, HeldMiddleCIsHeardForEverySeed)
{
    const auto& op = GetParam();
    const auto& bank = vn::presets();
    ASSERT_EQ (bank.size(), 297u);
    VindraProcessor p;
    vn::soundops::HeldMiddleC note (hostRate);
    vn::Params params;
    int silent = 0, spunFromUnheard = 0;
    std::ostringstream examples;
    for (int seed = 0; seed < seedsPerOperation; ++seed)
    {
        const int program = startPrograms()[(size_t) seed % startPrograms().size()];
        if (op.startsFromProgram)
            p.applyPreset (program);
        p.seedRandom ((uint32_t) seed);
        op.run (p);
        p.paramCache.read (params);
        const float peak = note.peak (params, audible);
        if (! op.startsFromProgram
            && ! programsWithMargin()[(size_t) programNamed (p.getPresetName().upToLastOccurrenceOf (" (snurrad)", false, false))])
            ++spunFromUnheard;
        if (! (peak > audible))
        {
            if (++silent <= 5)
                examples << " seed " << seed << (op.startsFromProgram ? " on program " + std::to_string (program) : "")
                         << " -> " << p.getPresetName() << " peak " << peak << ";";
        }
    }
    RecordProperty ("spunFromProgramsNotHeardOnTheirOwn", spunFromUnheard);
    EXPECT_EQ (silent, 0) << op.name << ": " << silent << " of " << seedsPerOperation << " below -40 dBFS:" << examples.str();
}

INSTANTIATE_TEST_SUITE_P (SoundOps, Audibility, ::testing::ValuesIn (operations()),
                          [] (const ::testing::TestParamInfo<Operation>& shard) { return shard.param.name; });
