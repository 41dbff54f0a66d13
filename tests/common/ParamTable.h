/*
 * Builds the expected parameter list with three lambdas, one per Kind, each appending a Param to
 * out, so the vector's order is exactly the order of the calls. Loops stamp out the repeated
 * groups from an id prefix and a display-name prefix. The sections add up to 156: 22 chamber, 6
 * hub and noise, 10 filter, 3 routing and drive, 12 envelope, 3 more, 8 LFO, 19 step, 48 mod slot,
 * 8 macro, 4 voice, 3 chorus, 5 delay, 3 reverb and 2 output.
 */
#pragma once

// The 156 parameters as data, in canonical order: what the layout must build and what a host
// must see. Shared by the unit tests and the host tests.

#include <string>
#include <vector>

namespace expected
{
enum class Kind { floating, choice, toggle };

// The lambdas fill this by aggregate initialisation in declaration order, so their brace lists
// must follow id, name, kind, min, max, interval, skew, def, text.
struct Param
{
    std::string id, name;
    Kind kind;
    float min, max, interval, skew, def;
    std::string text; // value-to-text function, "choice" or "toggle"
    // Stays 0 for floating parameters because f's brace list stops at text. Choices get their
    // count and toggles get 2.
    int numChoices = 0;
};

inline std::vector<Param> params()
{
    // Shared by all nine envelope time parameters: attack, decay and release for each of the three
    // envelopes.
    constexpr float timeSkew = 0.27443454f;
    std::vector<Param> out;
    // Arguments come as range, default and text, then an optional interval (default 0) and skew
    // (default 1). The brace list puts them back into field order.
    auto f = [&] (std::string id, std::string name, float lo, float hi, float def, std::string text, float interval = 0.0f, float skew = 1.0f)
    { out.push_back ({ id, name, Kind::floating, lo, hi, interval, skew, def, text }); };
    // A choice of n runs from 0 to n - 1 in steps of 1, with def as an index. For example, a_tab's
    // 24 entries give 0 to 23, with default 1 for A and 0 for B.
    auto c = [&] (std::string id, std::string name, int n, int def)
    { out.push_back ({ id, name, Kind::choice, 0.0f, (float) (n - 1), 1.0f, 1.0f, (float) def, "choice", n }); };
    auto b = [&] (std::string id, std::string name, bool def)
    { out.push_back ({ id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, "toggle", 2 }); };

    for (int ch = 0; ch < 2; ++ch)
    {
        // Pass 0 gives ids "a_…" and names "A …"; pass 1 gives "b_…" and "B …". Only tab's default
        // and niva's default (0.8 against 0) differ between the two.
        const std::string p = ch == 0 ? "a_" : "b_", n = ch == 0 ? "A " : "B ";
        c (p + "tab", n + "tabell", 24, ch == 0 ? 1 : 0);
        f (p + "pos", n + "position", 0, 1, 0, "percent");
        c (p + "vrid", n + "vridning", 5, 0);
        f (p + "vridm", n + "vridmängd", 0, 1, 0, "percent");
        f (p + "okt", n + "oktav", -3, 3, 0, "integer", 1);
        f (p + "semi", n + "halvton", -12, 12, 0, "integer", 1);
        f (p + "fin", n + "fin", -100, 100, 0, "cents");
        f (p + "niva", n + "nivå", 0, 1, ch == 0 ? 0.8f : 0.0f, "percent");
        f (p + "uni", n + "unison", 1, 7, 1, "integer", 1);
        f (p + "det", n + "detune", 0, 1, 0.25f, "percent");
        f (p + "sprid", n + "spridning", 0, 1, 0.6f, "percent");
    }
    f ("nav_kvot", "Nav kvot", 0.25f, 16, 2, "twoDecimals", 0, 0.31546488f);
    f ("nav_a", "Nav → A", 0, 1, 0, "percent");
    f ("nav_b", "Nav → B", 0, 1, 0, "percent");
    f ("b_till_a", "B → A", 0, 1, 0, "percent");
    f ("brus", "Brus", 0, 1, 0, "percent");
    f ("brusfarg", "Brusfärg", 0, 1, 0.6f, "percent");
    for (int fi = 0; fi < 2; ++fi)
    {
        const std::string p = fi == 0 ? "f1_" : "f2_", n = fi == 0 ? "F1 " : "F2 ";
        // F1's type defaults to index 2 of 9 and F2's to 0. F2 also defaults to a higher cutoff,
        // 0.9 against 0.72.
        c (p + "typ", n + "typ", 9, fi == 0 ? 2 : 0);
        f (p + "frek", n + "frekvens", 0, 1, fi == 0 ? 0.72f : 0.9f, "cutoff");
        f (p + "res", n + "resonans", 0, 1, 0.15f, "percent");
        f (p + "env", n + "env 2", -1, 1, 0, "signedPercent");
        f (p + "key", n + "tangent", 0, 1, 0.5f, "percent");
    }
    c ("rutt", "Filterrutt", 2, 0);
    c ("driv_typ", "Driv typ", 5, 1);
    f ("driv", "Driv", 0, 1, 0.15f, "percent");
    struct Env { const char* id; const char* name; float a, d, s, r; };
    // Each Env gives one envelope's prefix and four defaults, turned into four parameters such as
    // amp_a, amp_d, amp_s and amp_r.
    for (auto e : { Env { "amp", "Amp", 0.003f, 0.4f, 0.8f, 0.25f }, Env { "e2", "Env 2", 0.003f, 0.35f, 0.0f, 0.3f },
                    Env { "e3", "Env 3", 0.2f, 0.8f, 0.5f, 0.6f } })
    {
        const std::string p = e.id, n = e.name;
        f (p + "_a", n + " attack", 0.0005f, 8, e.a, "time", 0, timeSkew);
        f (p + "_d", n + " decay", 0.005f, 10, e.d, "time", 0, timeSkew);
        f (p + "_s", n + " sustain", 0, 1, e.s, "percent");
        f (p + "_r", n + " release", 0.005f, 12, e.r, "time", 0, timeSkew);
    }
    b ("e3_loop", "Env 3 loop", false);
    f ("niva", "Nivå", 0, 1, 0.7f, "percent");
    f ("anslag", "Anslag", 0, 1, 0.5f, "percent");
    for (int l = 0; l < 2; ++l)
    {
        const std::string p = "lfo" + std::to_string (l + 1) + "_", n = "LFO " + std::to_string (l + 1) + " ";
        c (p + "form", n + "form", 7, 0);
        // LFO 1 defaults to rate 1 and sync index 5, LFO 2 to rate 0.25 and sync index 11, out of
        // 15 sync choices.
        f (p + "hast", n + "fart", 0.01f, 30, l == 0 ? 1.0f : 0.25f, "hertz", 0, 0.25551653f);
        c (p + "synk", n + "synk", 15, l == 0 ? 5 : 11);
        b (p + "om", n + "omstart", false);
    }
    const float stepDefaults[] = { 0.6f, -0.3f, 0.0f, -0.3f };
    for (int s = 1; s <= 16; ++s)
        f ("steg_" + std::to_string (s), "Steg " + std::to_string (s), -1, 1, stepDefaults[(s - 1) % 4], "signedPercent");
    f ("steg_len", "Steglängd", 1, 16, 16, "integer", 1);
    c ("steg_takt", "Stegtakt", 6, 2);
    f ("steg_glid", "Stegglid", 0, 1, 0.1f, "percent");
    for (int m = 1; m <= 16; ++m)
    {
        // Mod slots produce ids m1_ to m16_, each with a source of 20 choices, a target of 27 and
        // a signed amount.
        const std::string p = "m" + std::to_string (m) + "_", n = "Mod " + std::to_string (m) + " ";
        c (p + "kalla", n + "källa", 20, 0);
        c (p + "mal", n + "mål", 27, 0);
        f (p + "mangd", n + "mängd", -1, 1, 0, "signedPercent");
    }
    for (int m = 1; m <= 8; ++m)
        f ("makro" + std::to_string (m), "Makro " + std::to_string (m), 0, 1, 0, "percent");
    c ("rostlage", "Röstläge", 3, 0);
    f ("glid", "Glid", 0, 1, 0, "percent");
    f ("bojning", "Böjning", 1, 24, 2, "integer", 1);
    f ("poly", "Polyfoni", 1, 16, 12, "integer", 1);
    f ("ch_hast", "Chorus fart", 0, 1, 0.35f, "percent");
    f ("ch_djup", "Chorus djup", 0, 1, 0.45f, "percent");
    f ("ch_mix", "Chorus mix", 0, 1, 0, "percent");
    c ("dl_tid", "Delay tid", 7, 2);
    // The only fraction in the table whose maximum is below 1: delay feedback stops at 0.95.
    f ("dl_aterk", "Delay återkoppling", 0, 0.95f, 0.35f, "percent");
    f ("dl_ton", "Delay ton", 0, 1, 0.55f, "percent");
    f ("dl_mix", "Delay mix", 0, 1, 0, "percent");
    b ("dl_pingpong", "Ping-pong", true);
    f ("rv_storlek", "Reverb storlek", 0, 1, 0.6f, "percent");
    f ("rv_damp", "Reverb dämpning", 0, 1, 0.45f, "percent");
    f ("rv_mix", "Reverb mix", 0, 1, 0, "percent");
    f ("bredd", "Bredd", 0, 2, 1, "percent");
    // Master moves in 0.1 dB steps from -24 to 6 and defaults to -3.
    f ("master", "Master", -24, 6, -3, "decibels", 0.1f);
    return out;
}
} // namespace expected
