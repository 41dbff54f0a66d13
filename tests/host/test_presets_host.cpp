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
    const int counts[14] = { 1, 40, 12, 24, 28, 32, 32, 20, 16, 24, 24, 16, 16, 12 };

    std::vector<std::string> names { "Ren Vindra" };
    for (uint32_t c = 1; c < 14; ++c)
        for (uint32_t i = 0; i < (uint32_t) counts[c]; ++i)
            names.push_back (std::string (adjectives[lowbias32 (i * 7919u + c) % 30u]) + " "
                             + nouns[(lowbias32 (c * 3u + i * 104729u) + i) % 36u]);

    std::map<std::string, int> seen;
    for (auto& name : names)
        if (const int n = ++seen[name]; n > 1)
            name += " " + std::to_string (n);
    return names;
}

/** Program number -> label of every preset the host finds for the plug-in. */
std::map<int, std::string> listedPresets()
{
    auto& w = host::World::get();
    std::map<int, std::string> out;
    if (w.plugin == nullptr)
        return out;

    LilvNode* presetClass = w.uri (LV2_PRESETS__Preset);
    LilvNode* label = w.uri ("http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* related = lilv_plugin_get_related (w.plugin, presetClass);
    const std::string prefix = std::string (VINDRA_LV2_URI) + ":preset";

    LILV_FOREACH (nodes, it, related)
    {
        const LilvNode* preset = lilv_nodes_get (related, it);
        lilv_world_load_resource (w.world, preset);
        const std::string uri = lilv_node_as_uri (preset);
        LilvNode* name = lilv_world_get (w.world, preset, label, nullptr);
        if (uri.rfind (prefix, 0) == 0 && name != nullptr)
            out[std::stoi (uri.substr (prefix.size())) - 1] = lilv_node_as_string (name);
        lilv_node_free (name);
    }

    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetClass);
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

    EXPECT_EQ (listed.at (0), "Ren Vindra");
    EXPECT_EQ (listed.at (1), "Sjuk Puls");
    EXPECT_EQ (listed.at (77), "Våt Vindra");
    EXPECT_EQ (listed.at (264), "Sjuk Smedja 3");
    EXPECT_EQ (listed.at (296), "Bred Dykare");
}
