#pragma once

// Patches the host-level sound tests start from, as plain parameter id -> value maps.

#include <map>
#include <string>

namespace patches
{
/** One clean oscillator: chamber A playing the pure-sine frame of HALVSINUS, nothing else. */
inline std::map<std::string, float> neutral()
{
    std::map<std::string, float> p {
        { "a_tab", 19 }, { "a_pos", 0 }, { "a_vrid", 0 }, { "a_vridm", 0 }, { "a_okt", 0 }, { "a_semi", 0 }, { "a_fin", 0 },
        { "a_niva", 1 }, { "a_uni", 1 }, { "a_det", 0 }, { "a_sprid", 0.5f },
        { "b_tab", 19 }, { "b_pos", 0 }, { "b_vrid", 0 }, { "b_okt", 0 }, { "b_semi", 0 }, { "b_fin", 0 }, { "b_niva", 0 },
        { "b_uni", 1 }, { "nav_kvot", 3 }, { "nav_a", 0 }, { "nav_b", 0 }, { "b_till_a", 0 }, { "brus", 0 },
        { "f1_typ", 0 }, { "f2_typ", 0 }, { "rutt", 0 }, { "driv_typ", 0 }, { "driv", 0 },
        { "amp_a", 0.0005f }, { "amp_d", 0.1f }, { "amp_s", 1 }, { "amp_r", 0.005f }, { "niva", 1 }, { "anslag", 0 },
        { "ch_mix", 0 }, { "dl_mix", 0 }, { "rv_mix", 0 }, { "bredd", 1 }, { "master", 0 }, { "glid", 0 },
        { "rostlage", 0 }, { "poly", 16 }, { "bojning", 2 },
    };
    for (int s = 1; s <= 16; ++s)
        p["m" + std::to_string (s) + "_mangd"] = 0.0f;
    for (int m = 1; m <= 8; ++m)
        p["makro" + std::to_string (m)] = 0.0f;
    return p;
}
} // namespace patches
