/*
 * Checks the factory bank as an LV2 host sees it through lilv: each program's name against a list
 * rebuilt here on its own, and each program's bank and description file. listedPresetsWithBanks
 * walks the presets related to the plug-in, keeps those under its preset URI prefix and keys them
 * by zero-based program number. listedPresets narrows that to labels. Both tests expect 297
 * programs in category order, the sum of the per-category counts.
 */
#include "LilvHost.h"

#include "../engine/Rng.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <map>
#include <set>

namespace
{
// The names the bank must carry, worked out here on their own from the word lists, the name hash
// and the suffix rule, so the host's listing is checked against more than the plug-in's own word.
std::vector<std::string> expectedNames()
{
    static const char* const adjectives[30] = {
        "Tung", "Våt", "Kall", "Rostig", "Svart", "Djup", "Smord", "Het", "Grå", "Blank",
        "Sliten", "Rå", "Tät", "Mörk", "Ljus", "Snabb", "Lång", "Kort", "Bred", "Smal",
        "Mjuk", "Hård", "Sjuk", "Fet", "Trött", "Vaken", "Nattlig", "Isig", "Ångande", "Dammig"
    };
    static const char* const nouns[36] = {
        "Vindra", "Kolv", "Ventil", "Smedja", "Kedja", "Valsverk", "Ånga", "Vägg", "Golv", "Hall",
        "Rör", "Nit", "Bult", "Lager", "Drivaxel", "Remskiva", "Press", "Svets", "Gnista", "Spole",
        "Kondensor", "Kompressor", "Fläkt", "Kran", "Dimma", "Puls", "Signal", "Kärna", "Hamn", "Kaj",
        "Dykare", "Skrov", "Propeller", "Fyr", "Tunnel", "Schakt"
    };
    // Programs per category in bank order, summing to 297; category 0 holds only the fixed first
    // name, so the loop below starts at c = 1.
    const int counts[14] = { 1, 40, 12, 24, 28, 32, 32, 20, 16, 24, 24, 16, 16, 12 };

    std::vector<std::string> names { "Ren Vindra" };
    // Programs follow list order: category 1 fills 1 to 40 and category 2 fills 41 to 52, so
    // program 77 is i = 0 of category 4 (1 + 40 + 12 + 24 = 77).
    for (uint32_t c = 1; c < 14; ++c)
        for (uint32_t i = 0; i < (uint32_t) counts[c]; ++i)
            names.push_back (std::string (adjectives[lowbias32 (i * 7919u + c) % 30u]) + " "
                             + nouns[(lowbias32 (c * 3u + i * 104729u) + i) % 36u]);

    // Counts each name in list order: the first use stays bare, the second gets " 2" and the third
    // " 3". No word holds a digit, so a suffixed name cannot equal another entry.
    std::map<std::string, int> seen;
    for (auto& name : names)
        if (const int n = ++seen[name]; n > 1)
            name += " " + std::to_string (n);
    return names;
}

struct ListedPreset
{
    std::string label, bank, bankLabel, file;
};

/** Program number -> every preset the host finds for the plug-in: its label, its bank and the
    file its description comes from. */
std::map<int, ListedPreset> listedPresetsWithBanks()
{
    auto& w = host::World::get();
    std::map<int, ListedPreset> out;
    if (w.plugin == nullptr)
        return out;

    LilvNode* presetClass = w.uri (LV2_PRESETS__Preset);
    LilvNode* label = w.uri ("http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* bank = w.uri (LV2_PRESETS__bank);
    LilvNode* seeAlso = w.uri ("http://www.w3.org/2000/01/rdf-schema#seeAlso");
    LilvNodes* related = lilv_plugin_get_related (w.plugin, presetClass);
    const std::string prefix = std::string (VINDRA_LV2_URI) + ":preset";
    // Reads a node as text and frees it, so each lilv_world_get result below is released here; a
    // URI node gives its URI, a literal its string, and a null node an empty string.
    auto text = [] (LilvNode* n) { std::string s = n != nullptr ? (lilv_node_is_uri (n) ? lilv_node_as_uri (n) : lilv_node_as_string (n)) : ""; lilv_node_free (n); return s; };

    LILV_FOREACH (nodes, it, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, it);
        // Loads the preset's own description so that the label, seeAlso and bank queries below
        // find it.
        lilv_world_load_resource (w.world, preset);
        const std::string uri = lilv_node_as_uri (preset);
        // Only URIs that start with the prefix are kept, and what follows the prefix is the
        // program number.
        if (uri.rfind (prefix, 0) != 0)
            continue;
        ListedPreset p;
        p.label = text (lilv_world_get (w.world, preset, label, nullptr));
        p.file = text (lilv_world_get (w.world, preset, seeAlso, nullptr));
        if (LilvNode* b = lilv_world_get (w.world, preset, bank, nullptr))
        {
            p.bank = lilv_node_as_uri (b);
            p.bankLabel = text (lilv_world_get (w.world, b, label, nullptr));
            lilv_node_free (b);
        }
        // The URI number is 1-based: ":preset1" lands at 0 and ":preset297" at 296. A repeated
        // number overwrites the earlier entry.
        out[std::stoi (uri.substr (prefix.size())) - 1] = p;
    }

    lilv_nodes_free (related);
    for (auto* n : { seeAlso, bank, label, presetClass })
        lilv_node_free (n);
    return out;
}

/** Program number -> label of every preset the host finds for the plug-in. */
std::map<int, std::string> listedPresets()
{
    std::map<int, std::string> out;
    for (const auto& [number, preset] : listedPresetsWithBanks())
        if (! preset.label.empty())
            out[number] = preset.label;
    return out;
}
} // namespace

TEST (BundlePresets, HostListsTheWholeBankByName)
{
    const auto listed = listedPresets();
    const auto expected = expectedNames();
    ASSERT_EQ (expected.size(), 297u);
    ASSERT_EQ (listed.size(), 297u);

    for (int n = 0; n < 297; ++n)
    {
        const auto it = listed.find (n);
        ASSERT_NE (it, listed.end()) << n;
        EXPECT_EQ (it->second, expected[(size_t) n]) << n;
    }

    std::set<std::string> unique;
    for (const auto& entry : listed)
        unique.insert (entry.second);
    EXPECT_EQ (unique.size(), 297u);

    // These fixed names do not depend on expectedNames: program 77 opens category 4, and program
    // 264 carries a third-repeat suffix.
    EXPECT_EQ (listed.at (0), "Ren Vindra");
    EXPECT_EQ (listed.at (1), "Sjuk Puls");
    EXPECT_EQ (listed.at (77), "Våt Vindra");
    EXPECT_EQ (listed.at (264), "Sjuk Smedja 3");
    EXPECT_EQ (listed.at (296), "Bred Dykare");
}

TEST (BundlePresets, EachPresetSitsInTheBankOfItsCategory)
{
    // The categories in bank order with their program counts, named as the editor shows them.
    const std::pair<const char*, int> categories[] = {
        { "INIT", 1 }, { "BAS", 40 }, { "SUB", 12 }, { "SYRA", 24 }, { "LEAD", 28 }, { "STAB", 32 }, { "PAD", 32 },
        { "PLOCK", 20 }, { "KLANG", 16 }, { "ATMO", 24 }, { "SEKVENS", 24 }, { "PERK", 16 }, { "FX", 16 }, { "RÖST", 12 },
    };
    const auto listed = listedPresetsWithBanks();
    ASSERT_EQ (listed.size(), 297u);

    std::map<std::string, std::string> bankLabels; // bank URI -> label
    int number = 0;
    for (const auto& [category, count] : categories)
        for (int i = 0; i < count; ++i, ++number)
        {
            const auto& preset = listed.at (number);
            SCOPED_TRACE (std::to_string (number) + " " + preset.label);
            EXPECT_EQ (preset.bankLabel, category);
            // Compares only the part after the last '/'. Without a '/', find_last_of gives npos,
            // npos + 1 wraps to 0, and the whole string is compared.
            EXPECT_EQ (preset.file.substr (preset.file.find_last_of ('/') + 1), "presets.ttl");
            bankLabels[preset.bank] = preset.bankLabel;
        }
    EXPECT_EQ (number, 297);
    // The map is keyed by bank URI, so two categories sharing one bank would leave fewer than 14
    // entries.
    EXPECT_EQ (bankLabels.size(), 14u) << "one bank per category, no bank shared by two labels";
}
