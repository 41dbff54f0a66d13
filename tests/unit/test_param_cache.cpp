/*
 * Tests the processor's parameter cache, which fills a vn::Params snapshot from the tree's raw
 * parameter values. fieldsById pairs each snapshot field with the id it must come from. The tests
 * store raw values directly, call read or refresh, and compare field by field against what was
 * stored or against a full read. As these tests expect, refresh reads nothing until some parameter
 * moves through the tree, and after a move it reads every value. Other cases pin down rounding,
 * the bool threshold, the conversion of master from decibels to gain, and how non-finite or
 * out-of-range values are held in range.
 */
#include "core/VindraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Field = std::function<double (const vn::Params&)>;

// Every snapshot field with the id it must come from.
std::vector<std::pair<juce::String, Field>> fieldsById()
{
    std::vector<std::pair<juce::String, Field>> out;
    // Order matters here: EveryFieldComesFromItsOwnParameter derives each parameter's test value
    // from its position in this list.
    auto add = [&] (juce::String id, Field f) { out.emplace_back (id, f); };
    for (int c = 0; c < 2; ++c)
    {
        // The tests pair a_ ids with chamber[0] and b_ ids with chamber[1], for example a_vrid and
        // b_niva.
        add (vn::oid (c, "tab"), [c] (auto& p) { return p.chamber[c].tab; });
        add (vn::oid (c, "pos"), [c] (auto& p) { return p.chamber[c].pos; });
        add (vn::oid (c, "vrid"), [c] (auto& p) { return p.chamber[c].vrid; });
        add (vn::oid (c, "vridm"), [c] (auto& p) { return p.chamber[c].vridm; });
        add (vn::oid (c, "okt"), [c] (auto& p) { return p.chamber[c].okt; });
        add (vn::oid (c, "semi"), [c] (auto& p) { return p.chamber[c].semi; });
        add (vn::oid (c, "fin"), [c] (auto& p) { return p.chamber[c].fin; });
        add (vn::oid (c, "niva"), [c] (auto& p) { return p.chamber[c].niva; });
        add (vn::oid (c, "uni"), [c] (auto& p) { return p.chamber[c].uni; });
        add (vn::oid (c, "det"), [c] (auto& p) { return p.chamber[c].det; });
        add (vn::oid (c, "sprid"), [c] (auto& p) { return p.chamber[c].sprid; });
    }
    add ("nav_kvot", [] (auto& p) { return p.nav_kvot; });
    add ("nav_a", [] (auto& p) { return p.nav_a; });
    add ("nav_b", [] (auto& p) { return p.nav_b; });
    add ("b_till_a", [] (auto& p) { return p.b_till_a; });
    add ("brus", [] (auto& p) { return p.brus; });
    add ("brusfarg", [] (auto& p) { return p.brusfarg; });
    for (int f = 0; f < 2; ++f)
    {
        add (vn::fid (f, "typ"), [f] (auto& p) { return p.filter[f].typ; });
        add (vn::fid (f, "frek"), [f] (auto& p) { return p.filter[f].frek; });
        add (vn::fid (f, "res"), [f] (auto& p) { return p.filter[f].res; });
        add (vn::fid (f, "env"), [f] (auto& p) { return p.filter[f].env; });
        add (vn::fid (f, "key"), [f] (auto& p) { return p.filter[f].key; });
    }
    add ("rutt", [] (auto& p) { return p.rutt; });
    add ("driv_typ", [] (auto& p) { return p.driv_typ; });
    add ("driv", [] (auto& p) { return p.driv; });
    const char* envs[] = { "amp", "e2", "e3" };
    for (int e = 0; e < 3; ++e)
    {
        add (juce::String (envs[e]) + "_a", [e] (auto& p) { return p.env[e].a; });
        add (juce::String (envs[e]) + "_d", [e] (auto& p) { return p.env[e].d; });
        add (juce::String (envs[e]) + "_s", [e] (auto& p) { return p.env[e].s; });
        add (juce::String (envs[e]) + "_r", [e] (auto& p) { return p.env[e].r; });
    }
    // Bool fields are returned as 0 or 1 so they compare directly with the raw values stored.
    add ("e3_loop", [] (auto& p) { return p.env[2].loop ? 1 : 0; });
    add ("niva", [] (auto& p) { return p.niva; });
    add ("anslag", [] (auto& p) { return p.anslag; });
    for (int l = 0; l < 2; ++l)
    {
        const juce::String pre = "lfo" + juce::String (l + 1) + "_";
        add (pre + "form", [l] (auto& p) { return p.lfo[l].form; });
        add (pre + "hast", [l] (auto& p) { return p.lfo[l].hast; });
        add (pre + "synk", [l] (auto& p) { return p.lfo[l].synk; });
        add (pre + "om", [l] (auto& p) { return p.lfo[l].om ? 1 : 0; });
    }
    for (int s = 0; s < 16; ++s)
        add ("steg_" + juce::String (s + 1), [s] (auto& p) { return p.steg[s]; });
    add ("steg_len", [] (auto& p) { return p.steg_len; });
    add ("steg_takt", [] (auto& p) { return p.steg_takt; });
    add ("steg_glid", [] (auto& p) { return p.steg_glid; });
    for (int s = 0; s < 16; ++s)
    {
        add (vn::mid (s, "kalla"), [s] (auto& p) { return p.slot[s].kalla; });
        add (vn::mid (s, "mal"), [s] (auto& p) { return p.slot[s].mal; });
        add (vn::mid (s, "mangd"), [s] (auto& p) { return p.slot[s].mangd; });
    }
    for (int m = 0; m < 8; ++m)
        add ("makro" + juce::String (m + 1), [m] (auto& p) { return p.makro[m]; });
    add ("rostlage", [] (auto& p) { return p.rostlage; });
    add ("glid", [] (auto& p) { return p.glid; });
    add ("bojning", [] (auto& p) { return p.bojning; });
    add ("poly", [] (auto& p) { return p.poly; });
    add ("ch_hast", [] (auto& p) { return p.ch_hast; });
    add ("ch_djup", [] (auto& p) { return p.ch_djup; });
    add ("ch_mix", [] (auto& p) { return p.ch_mix; });
    add ("dl_tid", [] (auto& p) { return p.dl_tid; });
    add ("dl_aterk", [] (auto& p) { return p.dl_aterk; });
    add ("dl_ton", [] (auto& p) { return p.dl_ton; });
    add ("dl_mix", [] (auto& p) { return p.dl_mix; });
    add ("dl_pingpong", [] (auto& p) { return p.dl_pingpong ? 1 : 0; });
    add ("rv_storlek", [] (auto& p) { return p.rv_storlek; });
    add ("rv_damp", [] (auto& p) { return p.rv_damp; });
    add ("rv_mix", [] (auto& p) { return p.rv_mix; });
    add ("bredd", [] (auto& p) { return p.bredd; });
    // The snapshot holds master as a linear gain while the parameter is in decibels, so the
    // accessor converts back: a gain of 1.0 reads as 0 dB.
    add ("master", [] (auto& p) { return 20.0 * std::log10 ((double) p.master); });
    return out;
}

struct CacheTest : ::testing::Test
{
    VindraProcessor processor;
    vn::Params p;

    // The value goes straight into the raw atomic and bypasses the parameter object, so the tree
    // sees no move. RefreshReadsNoValueUntilAParameterMoves relies on this.
    void setRaw (const juce::String& id, float v) { processor.apvts.getRawParameterValue (id)->store (v); }
    void read() { processor.paramCache.read (p); }

    void moveToTheOtherEnd (const juce::String& id)
    {
        auto* param = processor.apvts.getParameter (id);
        // This sets the normalised value to 0, or to 1 if it is already at 1, and notifies the
        // host as an edit would.
        param->setValueNotifyingHost (param->getValue() == 1.0f ? 0.0f : 1.0f);
    }
};
} // namespace

TEST_F (CacheTest, EveryFieldComesFromItsOwnParameter)
{
    const auto fields = fieldsById();
    // 156 is the total of the list: 22 chamber, 6 mixing, 10 filter, 3 routing and drive, 12
    // envelope, 3 more bool and level, 8 LFO, 19 step, 48 slot, 8 macro, 17 global and effect.
    ASSERT_EQ (fields.size(), 156u);

    // A distinct legal plain value per parameter, so that any mix-up of order shows.
    std::map<juce::String, double> given;
    int i = 0;
    for (auto& [id, field] : fields)
    {
        auto* param = processor.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        const auto& range = param->getNormalisableRange();
        const int steps = param->getNumSteps();
        // Parameters with 2 to 199 steps walk their grid by position; with 24 steps, i = 30 gives
        // 6/23. Other parameters get 0.05 + 0.9·((i·37) mod 101)/101, which stays between 0.05 and
        // 0.95; i = 1 gives about 0.380.
        const float norm = steps > 1 && steps < 200 ? (float) (i % steps) / (float) (steps - 1) : 0.05f + 0.9f * (float) ((i * 37) % 101) / 101.0f;
        // Snapping keeps the stored value legal, so the cache's own rounding and clamping should
        // leave it unchanged.
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (norm));
        setRaw (id, plain);
        given[id] = plain;
        ++i;
    }
    read();
    for (auto& [id, field] : fields)
        EXPECT_NEAR (field (p), given[id], 1e-4) << id;
}

// The processor refreshes its snapshot each block, reading the raw values only after the tree
// has moved one and converting only when one changed: every parameter's move must reach it, and
// another snapshot must be filled, not taken as up to date.
TEST_F (CacheTest, RefreshSeesEveryMoveOfEveryParameter)
{
    const auto fields = fieldsById();
    // Every field of a refreshed snapshot must equal the same field from a full read at the same
    // moment.
    auto expectAsRead = [&] (const vn::Params& q, const juce::String& moved)
    {
        vn::Params fresh;
        processor.paramCache.read (fresh);
        for (auto& [id, field] : fields)
            ASSERT_EQ (field (q), field (fresh)) << id << " after moving " << moved;
    };

    processor.paramCache.refresh (p);
    for (auto& [id, field] : fields)
    {
        // As a host, the editor and a program change move a value: through its parameter.
        moveToTheOtherEnd (id);
        processor.paramCache.refresh (p);
        expectAsRead (p, id);
    }
    vn::Params other;
    // No parameter has moved since the last refresh, yet this different snapshot must still come
    // out fully filled.
    processor.paramCache.refresh (other);
    expectAsRead (other, "nothing");
}

// A block that no parameter moved before reads none of the 156 raw values (they lie in as many
// objects: reading them was most of a silent block's cache misses); the first move reads them all.
TEST_F (CacheTest, RefreshReadsNoValueUntilAParameterMoves)
{
    processor.paramCache.refresh (p);
    const float level = p.chamber[1].niva;
    // The new level always differs from the old one: 0.5, or 0.25 if it was already 0.5.
    setRaw ("b_niva", level == 0.5f ? 0.25f : 0.5f); // stored past the tree: no move
    processor.paramCache.refresh (p);
    EXPECT_EQ (p.chamber[1].niva, level) << "the values were read although no parameter moved";

    // Moving an unrelated parameter makes the next refresh read every value, including b_niva,
    // which was stored earlier.
    moveToTheOtherEnd ("master");
    processor.paramCache.refresh (p);
    vn::Params fresh;
    processor.paramCache.read (fresh);
    EXPECT_EQ (p.chamber[1].niva, fresh.chamber[1].niva);
    EXPECT_EQ (p.master, fresh.master);
}

TEST_F (CacheTest, ConversionCases)
{
    setRaw ("a_vrid", 2.0f);
    setRaw ("a_okt", -2.0f);
    // The bool pair sets the threshold: exactly 0.5 reads as false and 0.5001 as true, so true
    // needs a value strictly above 0.5.
    setRaw ("b_uni", 3.5f);     // rounded half away from zero
    setRaw ("e3_loop", 0.5f);
    setRaw ("dl_pingpong", 0.5001f);
    read();
    EXPECT_EQ (p.chamber[0].vrid, 2);
    EXPECT_EQ (p.chamber[0].okt, -2);
    EXPECT_EQ (p.chamber[1].uni, 4);
    EXPECT_FALSE (p.env[2].loop);
    EXPECT_TRUE (p.dl_pingpong);
    // Only env[2] has a loop parameter, so the other two loops stay false.
    EXPECT_FALSE (p.env[0].loop);
    EXPECT_FALSE (p.env[1].loop);

    // After one read the fields hold the parameters' values, not the initial ones.
    EXPECT_EQ (p.chamber[1].niva, processor.apvts.getRawParameterValue ("b_niva")->load());
}

TEST_F (CacheTest, MasterDecibelsToGain)
{
    struct Case { float db; float gain; float tolerance; };
    // Gain is 10^(dB/20): −24 gives 0.0631 and 6 gives 1.9953. −100 gives exactly 0, while −99.9
    // gives 10^−4.995 ≈ 1.0116e-5, so only −100 and below mean silence.
    for (auto c : { Case { -24.0f, 0.0631f, 1e-4f }, Case { 0.0f, 1.0f, 0.0f }, Case { 6.0f, 1.9953f, 1e-3f },
                    Case { -100.0f, 0.0f, 0.0f }, Case { -99.9f, 1.0116e-5f, 1e-8f } })
    {
        setRaw ("master", c.db);
        read();
        EXPECT_NEAR (p.master, c.gain, c.tolerance) << c.db;
    }
}

TEST_F (CacheTest, NonFiniteAndOutOfRangeValuesAreContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    setRaw ("a_tab", nan);
    setRaw ("b_tab", 99.0f);
    setRaw ("f1_typ", -5.0f);
    setRaw ("m1_kalla", 1e9f);
    setRaw ("m1_mal", inf);
    setRaw ("a_pos", nan);
    setRaw ("nav_kvot", -inf);
    setRaw ("master", nan);
    setRaw ("poly", 1e12f);
    setRaw ("a_uni", nan);
    // Expected results: NaN a_tab → 0; 99 → the top choice, 23; −5 → 0; 1e9 → the top choice, 19;
    // +inf m1_mal → 0; NaN a_pos → 0; −inf nav_kvot → 0.25; 1e12 poly → 16; NaN a_uni → 1.
    read();
    EXPECT_EQ (p.chamber[0].tab, 0);
    EXPECT_EQ (p.chamber[1].tab, 23);
    EXPECT_EQ (p.filter[0].typ, 0);
    EXPECT_EQ (p.slot[0].kalla, 19);
    EXPECT_EQ (p.slot[0].mal, 0); // non-finite reads as the range start
    EXPECT_EQ (p.chamber[0].pos, 0.0f);
    EXPECT_EQ (p.nav_kvot, 0.25f);
    // A NaN master gives the −24 dB gain, about 0.0631, rather than the −100 dB silence.
    EXPECT_NEAR (p.master, std::pow (10.0f, -24.0f * 0.05f), 1e-6);
    EXPECT_EQ (p.poly, 16);
    EXPECT_EQ (p.chamber[0].uni, 1);

    // Valid values pass unchanged.
    setRaw ("b_tab", 7.0f);
    setRaw ("a_pos", 0.3f);
    read();
    EXPECT_EQ (p.chamber[1].tab, 7);
    EXPECT_EQ (p.chamber[0].pos, 0.3f);
}

TEST (ParamsSnapshot, InitialValuesBeforeTheFirstRead)
{
    // These are the snapshot's own defaults before any read. For example, master is a gain of 1.0,
    // which is 0 dB.
    vn::Params p;
    EXPECT_EQ (p.chamber[1].tab, 0);
    EXPECT_EQ (p.chamber[0].det, 0.2f);
    EXPECT_EQ (p.nav_kvot, 2.0f);
    EXPECT_EQ (p.filter[1].typ, 2);
    EXPECT_EQ (p.env[2].s, 0.7f);
    EXPECT_EQ (p.lfo[0].hast, 2.0f);
    EXPECT_EQ (p.poly, 16);
    EXPECT_TRUE (p.dl_pingpong);
    EXPECT_EQ (p.master, 1.0f);
}
