#pragma once

// The loads the speed figures are measured on, shared by the in-process benchmarks and the
// through-the-host tool so that both play the same patch and the same chord. Values are plain
// parameter values by parameter id, set on top of factory program 0.

#include <map>
#include <string>

namespace bench
{
/** The chord: 16 notes a minor third apart from E2, velocity 100, held (sustain 1 keeps them). */
constexpr int chordNotes = 16;
constexpr int chordVelocity = 100;
constexpr int chordNote (int i) { return 40 + 3 * i; }

/** 16 voices, 7 + 7 unison, hub, B → A, noise, "LP 24" into "FORMANT", "RÖR" drive, chorus,
    delay and reverb. */
inline std::map<std::string, float> worstCase()
{
    return {
        { "a_tab", 1 }, { "b_tab", 5 }, { "a_uni", 7 }, { "b_uni", 7 }, { "a_niva", 0.8f }, { "b_niva", 0.6f },
        { "a_det", 0.5f }, { "b_det", 0.4f }, { "a_vrid", 2 }, { "a_vridm", 0.4f }, { "b_vrid", 1 }, { "b_vridm", 0.3f },
        { "a_pos", 0.3f }, { "b_pos", 0.6f }, { "nav_a", 0.3f }, { "nav_b", 0.2f }, { "b_till_a", 0.3f },
        { "brus", 0.2f }, { "f1_typ", 2 }, { "f2_typ", 8 }, { "f1_res", 0.4f }, { "f2_res", 0.3f }, { "rutt", 0 },
        { "driv_typ", 1 }, { "driv", 0.4f }, { "amp_s", 1.0f }, { "poly", 16 }, { "rostlage", 0 },
        { "m1_kalla", 3 }, { "m1_mal", 1 }, { "m1_mangd", 0.3f }, { "m2_kalla", 1 }, { "m2_mal", 13 }, { "m2_mangd", 0.4f },
        { "ch_mix", 0.4f }, { "dl_mix", 0.3f }, { "rv_mix", 0.3f }, { "bredd", 1.4f },
    };
}

/** The heaviest setting: the worst case with both filters "STEGE" and the "VIK" drive. */
inline std::map<std::string, float> heaviestPatch()
{
    auto patch = worstCase();
    patch["f1_typ"] = 6;
    patch["f2_typ"] = 6;
    patch["driv_typ"] = 2;
    return patch;
}
} // namespace bench
