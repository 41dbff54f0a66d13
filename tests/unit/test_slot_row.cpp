/*
 * Checks a slot row of the editor against a real processor: where its three children (source box,
 * target box, amount bar) sit as the row narrows, which slot's parameters it binds, how host
 * changes reach the controls and edits through the controls reach the parameters, and how the
 * amount bar looks, resets, prints its percentage and paints. Each test builds its own SlotRow
 * over the fixture's processor. Parameters are set and read through the motiontest helpers, and
 * Recorder captures the parameter events that an edit produces.
 */
#include "editor/PelkColours.h"
#include "editor/SlotRow.h"

#include "test_editor_support.h"
#include "test_motion_page_support.h"

namespace
{
using editortest::utf8;
using motiontest::mouseAt;
using motiontest::nudge;
using motiontest::plainValue;
using motiontest::Recorder;
using motiontest::setPlain;

// gtest builds a fresh fixture for each test, so parameter values set in one test never carry into
// the next.
class SlotRowTest : public editortest::TempHome
{
protected:
    VindraProcessor proc;
};

TEST_F (SlotRowTest, ColumnsAreCutFromTheLeft)
{
    struct Case { int w, h; juce::Rectangle<int> source, target, amount; };
    // At 300 wide, source and target keep their widths (target ends at 285) and the bar, which
    // starts at 292, gets the last 8 pixels: 292 + 8 = 300.
    const Case cases[] = {
        { 529, 26, { 23, 1, 118, 24 }, { 147, 1, 138, 24 }, { 292, 4, 237, 18 } },   // the page's rows
        { 300, 26, { 23, 1, 118, 24 }, { 147, 1, 138, 24 }, { 292, 4, 8, 18 } },
        { 292, 26, { 23, 1, 118, 24 }, { 147, 1, 138, 24 }, { 292, 4, 0, 18 } },     // no room for the bar
        { 200, 26, { 23, 1, 118, 24 }, { 147, 1, 52, 24 }, { 200, 4, 0, 18 } },
        { 142, 26, { 23, 1, 118, 24 }, { 143, 1, 0, 24 }, { 142, 4, 0, 18 } },       // nor for the target
        { 100, 26, { 23, 1, 76, 24 }, { 101, 1, 0, 24 }, { 100, 4, 0, 18 } },
        { 10, 6, { 23, 1, 0, 4 }, { 23, 1, 0, 4 }, { 22, 4, 0, 0 } },
    };
    SlotRow row (proc, 0);
    // One row is reused and only resized, so each case checks the layout the resize produces;
    // every case has a different size, so each one triggers a new layout.
    for (const auto& c : cases)
    {
        row.setSize (c.w, c.h);
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ (row.source.getBounds(), c.source);
        EXPECT_EQ (row.target.getBounds(), c.target);
        EXPECT_EQ (row.amount.getBounds(), c.amount);
    }
}

TEST_F (SlotRowTest, LastRowBindsSlotSixteen)
{
    // The slot index is zero-based: index 15 binds the parameters prefixed "m16_".
    SlotRow row (proc, 15);
    EXPECT_EQ (row.slot, 15);
    EXPECT_EQ (row.getNumChildComponents(), 3);
    EXPECT_EQ (row.getChildComponent (0), &row.source);
    EXPECT_EQ (row.getChildComponent (1), &row.target);
    EXPECT_EQ (row.getChildComponent (2), &row.amount);

    ASSERT_EQ (row.source.getNumItems(), 20);
    ASSERT_EQ (row.target.getNumItems(), 27);
    EXPECT_EQ (row.source.getItemId (0), 1);
    EXPECT_EQ (row.source.getItemText (5), "STEGVERK");
    EXPECT_EQ (row.target.getItemText (26), "REVERB");
    EXPECT_EQ (row.target.getItemText (3), utf8 ("A NIVÅ"));

    // The host moves the slot: the row follows.
    setPlain (proc, "m16_kalla", 3.0f);
    setPlain (proc, "m16_mal", 13.0f);
    setPlain (proc, "m16_mangd", -0.25f);
    EXPECT_EQ (row.source.getSelectedId(), 4);
    EXPECT_EQ (row.target.getSelectedId(), 14);
    EXPECT_NEAR (row.amount.getValue(), -0.25, 1e-6);
    EXPECT_EQ (row.amount.getMinimum(), -1.0);
    EXPECT_EQ (row.amount.getMaximum(), 1.0);

    // Edits through the row reach only slot 16's parameters, each as one gesture.
    Recorder rec (proc);
    nudge (row.source);
    nudge (row.target);
    row.amount.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (rec.setIds(), (std::vector<std::string> { "m16_kalla", "m16_mal", "m16_mangd" }));
    EXPECT_EQ (plainValue (proc, "m16_kalla"), 4.0f);
    EXPECT_EQ (plainValue (proc, "m16_mal"), 14.0f);
    EXPECT_NEAR (plainValue (proc, "m16_mangd"), 0.5f, 1e-6f);
}

TEST_F (SlotRowTest, AmountBarLooksAndResetsAsDesigned)
{
    SlotRow row (proc, 2);
    row.setSize (529, 26);
    EXPECT_EQ (row.amount.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (row.amount.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (row.amount.findColour (juce::Slider::trackColourId), PelkColours::sodium.withAlpha (0.6f));
    EXPECT_EQ (row.amount.findColour (juce::Slider::backgroundColourId), PelkColours::ground);
    EXPECT_EQ (row.amount.getTooltip(), utf8 ("Mängd: \xe2\x88\x92" "100 .. +100. Dubbelklick = 0."));

    setPlain (proc, "m3_mangd", 0.7f);
    Recorder rec (proc);
    // A double-click is a click count of 2. It must reset the amount to 0 as one begin, set, end
    // gesture.
    row.amount.mouseDoubleClick (mouseAt (row.amount, 100, 9, false, 2));
    EXPECT_EQ (rec.events, (std::vector<std::string> { "begin m3_mangd", "set m3_mangd", "end m3_mangd" }));
    EXPECT_EQ (plainValue (proc, "m3_mangd"), 0.0f);
}

TEST_F (SlotRowTest, PercentTextMatchesTheParameterText)
{
    struct Case { float v; const char* text; };
    // These cases pin the rounding edge: 0.004 rounds to 0 percent but keeps its plus sign, while
    // 0.0 and -0.004 print a bare 0.
    const Case cases[] = {
        { 0.35f, "+35" }, { -0.5f, "-50" }, { 0.0f, "0" }, { 0.004f, "+0" }, { -0.004f, "0" },
        { 1.0f, "+100" }, { -1.0f, "-100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SlotRow::percentText (c.v), c.text) << c.v;

    // Through the bar, every value the bar can show prints as the parameter's own text does,
    // halves included.
    SlotRow row (proc, 0);
    auto* param = proc.apvts.getParameter ("m1_mangd");
    // Steps of 1/400 are quarter percents, so every half percent is hit, e.g. k = 2 gives 0.005,
    // which is 0.5 percent.
    for (int k = -400; k <= 400; ++k)
    {
        setPlain (proc, "m1_mangd", (float) k / 400.0f);
        EXPECT_EQ (SlotRow::percentText ((float) row.amount.getValue()), param->getCurrentValueAsText()) << k;
    }
}

TEST_F (SlotRowTest, NumberAndPercentagePaintInsideTheRow)
{
    // The zero line sits in the middle of the bar; the translucent fill lets it show through.
    SlotRow row (proc, 0);
    row.setSize (529, 26);
    // At -1 the bar has no fill, so the pixel sampled below shows the zero line over the
    // background.
    setPlain (proc, "m1_mangd", -1.0f);   // nothing filled

    juce::Image image (juce::Image::ARGB, 529, 26, true);
    {
        juce::Graphics g (image);
        row.paintEntireComponent (g, true);
    }
    // 292 is the bar's left edge and 118 is half of its 237-pixel width, rounded down; y = 12 is
    // mid-height of the bar's 4..22 span.
    const auto line = image.getPixelAt (292 + 118, 12);
    const auto expected = PelkColours::text.withAlpha (0.6f);
    EXPECT_GT (line.getAlpha(), 0);
    // Only the red channel is compared, loosely, because the sampled pixel is the translucent line
    // blended over what lies beneath.
    EXPECT_NEAR (line.getRed(), expected.getRed(), 60);

    // Something is drawn in the number column and near the right end of the bar (the "-100").
    auto inked = [&] (int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 5; y < 21; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0 && image.getPixelAt (x, y) != image.getPixelAt (300, 12))
                    return true;
        return false;
    };
    EXPECT_TRUE (inked (0, 20));
    // The two columns at x = 20 and 21 must stay empty, which keeps the number apart from the
    // source box starting at x = 23.
    EXPECT_FALSE (inked (20, 22));
    EXPECT_TRUE (inked (480, 524));
}
} // namespace
