#include "common/PumpUntil.h"
#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/WavetableView.h"
#include "editor/lang/Sprak.h"
#include "test_param_support.h"

#include <gtest/gtest.h>

namespace
{
using Bank = vn::TableBank;

constexpr float viewW = 190.0f, viewH = 88.0f;

// Level-2 sample n (wrapped) of frame f of table t, straight from the bank's layout.
float sample (const Bank& bank, int t, int f, int n)
{
    return bank.tables[t].data[(size_t) (bank.tables[t].offset[f][2] + (n & 511))];
}

float yOf (float v, int ghost = 0) { return viewH / 2.0f - 5.0f * (float) ghost - 0.38f * viewH * v; }

using paramtest::setPlain;

// One bank for the whole suite, so it is built once; the views share it.
struct WaveViewTest : ::testing::Test
{
    static inline std::shared_ptr<const Bank> bank;
    static void SetUpTestSuite() { bank = Bank::get(); }
    static void TearDownTestSuite() { bank.reset(); }

    void SetUp() override
    {
        savedEnglish = sprak::lage();
        savedLoaded = sprak::laddat();
        sprak::lage() = false;
    }
    void TearDown() override
    {
        sprak::lage() = savedEnglish;
        sprak::laddat() = savedLoaded;
    }

    bool savedEnglish = false, savedLoaded = false;
};

TEST_F (WaveViewTest, CurveOfUnwarpedFramesFollowsTheBankSamples)
{
    // Every fifth point lands exactly on sample 16 m of level 2; between frames the two are blended.
    struct Case { int table; int frame; float blend; };
    const Case cases[] = { { 0, 0, 0.0f }, { 5, 20, 0.0f }, { 15, 40, 0.25f }, { 23, 63, 0.0f }, { 9, 62, 0.75f } };

    for (const auto& c : cases)
    {
        float peak = 0.0f;
        for (int n = 0; n < 512; ++n)
            peak = std::max (peak, std::abs (sample (*bank, c.table, c.frame, n)));
        ASSERT_GT (peak, 0.1f) << "table " << c.table << ": a silent frame would prove nothing";

        const float pos = ((float) c.frame + c.blend) / 63.0f;
        const int next = std::min (c.frame + 1, 63);
        const auto points = WaveView::curve (*bank, c.table, pos, 0, 0.0f, 0, viewW, viewH);
        for (int m = 0; m <= 32; ++m)
        {
            const float a = sample (*bank, c.table, c.frame, 16 * m);
            const float b = sample (*bank, c.table, next, 16 * m);
            const auto& pt = points[(size_t) (5 * m)];
            EXPECT_FLOAT_EQ (pt.x, 6.0f + (viewW - 36.0f) * (float) m / 32.0f);
            EXPECT_NEAR (pt.y, yOf (a + (b - a) * c.blend), 1e-3f) << "table " << c.table << " frame " << c.frame << " m " << m;
        }
        // t = 1 wraps to sample 0: the curve closes on itself.
        EXPECT_FLOAT_EQ (points.front().y, points.back().y);
    }
}

TEST_F (WaveViewTest, CurveThroughEachWarpModeReadsTheWarpedSample)
{
    // (mode, amount, point index, expected level-2 sample position); positions are exact or
    // interpolated between neighbours.
    struct Case { int mode; float amount; int point; float samplePos; };
    const Case cases[] = {
        { vn::osc::warpBend, 0.25f / 0.48f, 20, 128.0f },           // BÖJ with its bend at 0.25: first half stretched
        { vn::osc::warpBend, 0.25f / 0.48f, 40, 256.0f },
        { vn::osc::warpBend, 0.25f / 0.48f, 100, 384.0f },          // second half squeezed
        { vn::osc::warpMirror, 1.0f, 40, 0.999f * 0.5f * 512.0f },  // SPEGEL: folded back at the middle
        { vn::osc::warpMirror, 1.0f, 120, 0.999f * 0.5f * 512.0f },
        { vn::osc::warpMirror, 0.0f, 60, 192.0f },                  // no amount, no fold
        { vn::osc::warpSync, 1.0f, 5, 128.0f },                     // SYNK: eight cycles across the view
        { vn::osc::warpSync, 1.0f, 25, 128.0f },
        { vn::osc::warpSync, 1.0f, 15, 384.0f },
        { vn::osc::warpQuantise, 1.0f, 10, 0.0f },                  // KVANT at full amount: two flat halves
        { vn::osc::warpQuantise, 1.0f, 79, 0.0f },
        { vn::osc::warpQuantise, 1.0f, 80, 256.0f },
        { vn::osc::warpQuantise, 1.0f, 159, 256.0f },
        { 7, 1.0f, 50, 160.0f },                                    // unknown mode: unwarped
    };

    const int table = 10, frame = 30;
    const float pos = (float) frame / 63.0f;
    for (const auto& c : cases)
    {
        const auto points = WaveView::curve (*bank, table, pos, c.mode, c.amount, 0, viewW, viewH);
        const int j = (int) c.samplePos;
        const float r = c.samplePos - (float) j;
        const float a = sample (*bank, table, frame, j), b = sample (*bank, table, frame, j + 1);
        EXPECT_NEAR (points[(size_t) c.point].y, yOf (a + (b - a) * r), 2e-3f) << "mode " << c.mode << " point " << c.point;
    }
}

TEST_F (WaveViewTest, WarpFormulasTheViewSharesWithTheVoices)
{
    using namespace vn::osc;
    EXPECT_FLOAT_EQ (warpPhase (warpOff, 0.7f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ (warpPhase ((WarpMode) -1, 0.7f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ (warpPhase ((WarpMode) numWarpModes, 0.7f, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ (warpPhase (warpBend, 0.0f, 0.3f), 0.3f);               // b = 0.5 bends nothing
    EXPECT_NEAR (warpPhase (warpBend, 1.0f, 0.02f), 0.5f, 1e-5f);           // b = 0.02 reaches the middle
    EXPECT_FLOAT_EQ (warpPhase (warpMirror, 0.5f, 0.75f), 0.75f + (0.999f * 0.5f - 0.75f) * 0.5f);
    EXPECT_FLOAT_EQ (warpPhase (warpSync, 0.0f, 0.3f), 0.3f);
    EXPECT_NEAR (warpPhase (warpSync, 1.0f, 0.3f), 0.4f, 1e-6f);            // 2.4 wrapped
    EXPECT_FLOAT_EQ (warpPhase (warpQuantise, 0.0f, 0.3f), std::floor (0.3f * 1024.0f) / 1024.0f);
    EXPECT_FLOAT_EQ (warpPhase (warpQuantise, 1.0f, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ (warpPhase (warpQuantise, 1.0f, 0.6f), 0.5f);
}

TEST_F (WaveViewTest, GhostsTrailLowerPositionsUpAndRight)
{
    const int table = 4;
    for (float pos : { 0.0f, 0.5f, 1.0f })
    {
        for (int g = 1; g <= 3; ++g)
        {
            const float lower = juce::jlimit (0.0f, 1.0f, pos - 0.08f * (float) g);
            const auto ghost = WaveView::curve (*bank, table, pos, 2, 0.4f, g, viewW, viewH);
            const auto same = WaveView::curve (*bank, table, lower, 2, 0.4f, 0, viewW, viewH);
            for (size_t i = 0; i < ghost.size(); ++i)
            {
                EXPECT_FLOAT_EQ (ghost[i].x, same[i].x + 6.0f * (float) g);
                EXPECT_FLOAT_EQ (ghost[i].y, same[i].y - 5.0f * (float) g);
            }
        }
    }
    const auto last = WaveView::curve (*bank, table, 0.5f, 0, 0.0f, 3, viewW, viewH);
    EXPECT_FLOAT_EQ (last.front().x, 24.0f);
    EXPECT_FLOAT_EQ (last.back().x, viewW - 12.0f);
}

TEST_F (WaveViewTest, TableIndexIsTruncatedAndClamped)
{
    EXPECT_EQ (WaveView::tableIndex (-3.0f), 0);
    EXPECT_EQ (WaveView::tableIndex (7.9f), 7);
    EXPECT_EQ (WaveView::tableIndex (40.0f), 23);

    const auto clampedHigh = WaveView::curve (*bank, 99, 0.3f, 0, 0.0f, 0, viewW, viewH);
    const auto last = WaveView::curve (*bank, 23, 0.3f, 0, 0.0f, 0, viewW, viewH);
    const auto clampedLow = WaveView::curve (*bank, -5, 0.3f, 0, 0.0f, 0, viewW, viewH);
    const auto first = WaveView::curve (*bank, 0, 0.3f, 0, 0.0f, 0, viewW, viewH);
    EXPECT_EQ (clampedHigh, last);
    EXPECT_EQ (clampedLow, first);
}

TEST_F (WaveViewTest, LabelNamesTheTableAndFrame)
{
    EXPECT_EQ (WaveView::labelText (0, 0.0f), "VINDRA  1/64");
    EXPECT_EQ (WaveView::labelText (23, 1.0f), "MOLN  64/64");
    EXPECT_EQ (WaveView::labelText (1, 0.5f), juce::String::fromUTF8 ("SÅGBLAD  33/64"));   // 31.5 rounds to even
}

struct WaveViewRedraw : WaveViewTest
{
    VindraProcessor proc;
};

TEST_F (WaveViewRedraw, AnyOfTheFourInputsRepaints)
{
    WaveView view (proc, 0);
    EXPECT_TRUE (view.refresh()) << "the first tick always repaints";
    EXPECT_FALSE (view.refresh());

    struct Change { const char* id; float value; };
    const Change changes[] = { { "a_tab", 5.0f }, { "a_pos", 0.3f }, { "a_vrid", 2.0f }, { "a_vridm", 0.4f },
                               { "a_tab", 23.0f }, { "a_pos", 0.31f }, { "a_vrid", 4.0f }, { "a_vridm", 0.0f } };
    for (const auto& c : changes)
    {
        setPlain (proc, c.id, c.value);
        EXPECT_TRUE (view.refresh()) << c.id << " " << c.value;
        EXPECT_FALSE (view.refresh()) << c.id << " " << c.value;
    }

    // Another chamber's parameters leave this view alone.
    setPlain (proc, "b_pos", 0.9f);
    setPlain (proc, "a_okt", 2.0f);
    EXPECT_FALSE (view.refresh());
}

TEST_F (WaveViewRedraw, SettingsWhoseSummedKeysCollideStillRepaint)
{
    WaveView view (proc, 1);

    // Position 1 with no warp amount against position 0 with amount 0.1: a single summed key
    // (pos + 10 vridm) is 1 for both.
    setPlain (proc, "b_pos", 1.0f);
    setPlain (proc, "b_vridm", 0.0f);
    view.refresh();
    setPlain (proc, "b_pos", 0.0f);
    setPlain (proc, "b_vridm", 0.1f);
    EXPECT_TRUE (view.refresh());

    // With the highest table, a tiny position step vanishes in a summed float key.
    setPlain (proc, "b_tab", 23.0f);
    setPlain (proc, "b_pos", 0.5f);
    view.refresh();
    setPlain (proc, "b_pos", 0.5004f);
    EXPECT_TRUE (view.refresh());
}

// The view's own timer draws what the parameters say, with no call from outside. Its tick is
// 50 ms, but a loaded machine holds ticks back, so the test waits for the drawing itself.
TEST_F (WaveViewRedraw, TimerPicksUpChangesOnItsOwn)
{
    WaveView view (proc, 0);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return view.showsCurrentInputs(); })) << "the timer never drew the start-up settings";

    setPlain (proc, "a_vrid", 3.0f);
    EXPECT_FALSE (view.showsCurrentInputs());
    EXPECT_TRUE (testwait::pumpUntil ([&] { return view.showsCurrentInputs(); })) << "the timer never drew the new warp mode";
    EXPECT_FALSE (view.refresh()) << "the timer has already drawn the new warp mode";
}

TEST_F (WaveViewRedraw, ViewsShareTheEngineBank)
{
    WaveView a (proc, 0), b (proc, 1);
    EXPECT_EQ (a.bank.get(), bank.get());
    EXPECT_EQ (b.bank.get(), bank.get());
    EXPECT_EQ (a.chamber, 0);
    EXPECT_EQ (b.chamber, 1);
}

TEST_F (WaveViewRedraw, PaintsTheCurrentCurveInTheChamberColour)
{
    setPlain (proc, "a_tab", 1.0f);
    setPlain (proc, "b_tab", 1.0f);

    for (int chamber : { 0, 1 })
    {
        WaveView view (proc, chamber);
        view.setBounds (0, 0, (int) viewW, (int) viewH);
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        const auto colour = chamber == 0 ? PelkColours::sodium : PelkColours::cold;

        // Corners are rounded off, the inside is the ground colour.
        EXPECT_EQ (image.getPixelAt (100, 86).getARGB(), PelkColours::ground.getARGB());

        // A flat stretch of the current curve below the label: the column's best match to the
        // chamber colour lies on it.
        const auto points = WaveView::curve (*bank, 1, 0.0f, 0, 0.0f, 0, viewW, viewH);
        size_t i = 40;
        while (i < 120 && (points[i].y < 20.0f || points[i].y > 80.0f || std::abs (points[i + 1].y - points[i - 1].y) > 2.0f))
            ++i;
        ASSERT_LT (i, (size_t) 120);
        const int x = (int) points[i].x;
        int bestY = -1;
        float bestDistance = 1e9f;
        for (int y = 16; y < (int) viewH; ++y)
        {
            const auto px = image.getPixelAt (x, y);
            const float d = std::abs (px.getFloatRed() - colour.getFloatRed()) + std::abs (px.getFloatGreen() - colour.getFloatGreen())
                          + std::abs (px.getFloatBlue() - colour.getFloatBlue());
            if (d < bestDistance)
            {
                bestDistance = d;
                bestY = y;
            }
        }
        EXPECT_LT (bestDistance, 0.35f) << "chamber " << chamber;
        EXPECT_NEAR ((float) bestY + 0.5f, points[i].y, 1.5f) << "chamber " << chamber;
    }
}
} // namespace
