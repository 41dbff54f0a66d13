#include "FactoryBank.h"

#include "ProgramNames.h"
#include "Recipes.h"

#include <map>

namespace vn::presetgen
{
const CategoryInfo kCategories[14] = {
    { "INIT", 1, 0 },
    { "BAS", 40, 0x5BFC673Du },
    { "SUB", 12, 0x3DB844C3u },
    { "SYRA", 24, 0x321115F5u },
    { "LEAD", 28, 0x6BC0F005u },
    { "STAB", 32, 0x896C2D93u },
    { "PAD", 32, 0xDEC4C305u },
    { "PLOCK", 20, 0x6BF1C900u },
    { "KLANG", 16, 0xAB5708CAu },
    { "ATMO", 24, 0x1313C2A0u },
    { "SEKVENS", 24, 0x15DE6661u },
    { "PERK", 16, 0x359850ECu },
    { "FX", 16, 0xA1EA5D47u },
    { "RÖST", 12, 0x0A1B4DDFu },
};

namespace
{
using Recipe = void (*) (PB&);

// Indexed by category number, like kCategories.
const Recipe kRecipes[14] = {
    recipeInit, recipeBas, recipeSub, recipeSyra, recipeLead, recipeStab, recipePad,
    recipePlock, recipeKlang, recipeAtmo, recipeSekvens, recipePerk, recipeFx, recipeRost,
};

void add (PB& pb, std::vector<Preset>& bank, const char* category, const juce::String& name)
{
    pb.current.category = juce::String::fromUTF8 (category);
    pb.current.name = name;
    bank.push_back (pb.current);
}
} // namespace

void build (std::vector<Preset>& bank)
{
    PB pb;

    pb.reset();
    recipeInit (pb);
    add (pb, bank, kCategories[0].name, "Ren Vindra");

    for (int c = 1; c < 14; ++c)
    {
        const auto& category = kCategories[c];

        for (int i = 0; i < category.count; ++i)
        {
            pb.reset (i, category.salt);
            kRecipes[c] (pb);
            add (pb, bank, category.name, makeName (kAdj, 30, kNoun, 36, i, c));
        }
    }
}

void makeNamesUnique (std::vector<Preset>& bank)
{
    // Keyed by the generated name, so a suffixed name never collides with a later one's count.
    std::map<juce::String, int> seen;

    for (auto& preset : bank)
    {
        const int count = ++seen[preset.name];

        if (count > 1)
            preset.name << " " << count;
    }
}
} // namespace vn::presetgen

namespace vn
{
namespace
{
std::vector<Preset> makeBank()
{
    std::vector<Preset> all;
    presetgen::build (all);
    presetgen::makeNamesUnique (all);
    return all;
}
} // namespace

const std::vector<Preset>& presets()
{
    // A function-local static: the first caller builds, concurrent callers wait for it, and a
    // build that throws leaves the bank unbuilt for the next call to retry.
    static const std::vector<Preset> all = makeBank();
    return all;
}
} // namespace vn
