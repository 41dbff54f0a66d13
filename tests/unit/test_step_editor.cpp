/*
 * Drives the step editor with synthetic mouse events and checks three things: which of the 16 step
 * parameters each pointer position writes, and the begin, set and end notifications a Recorder
 * captures for each step a stroke visits. Each test gets a processor and an editor bound to it.
 * The paint tests write step values, the pattern length and the engine's playing index and output
 * value straight into the processor. They then render the component into an image and compare
 * single pixels with palette colours blended over the background.
 */
#include "editor/PelkColours.h"
#include "editor/StepEditor.h"

#include "test_editor_support.h"
#include "test_motion_page_support.h"

#include <cmath>

namespace
{
using motiontest::mouseAt;
using motiontest::plainValue;
using motiontest::Recorder;
using motiontest::setPlain;

// Step ids count from 1, so stepId (1) is "steg_1", the leftmost column.
juce::String stepId (int number) { return "steg_" + juce::String (number); }

// The editor's size on the movement page: columns of 53.75, centre line at 50, full scale 45.
class StepEditorTest : public editortest::TempHome
{
protected:
    void SetUp() override
    {
        editortest::TempHome::SetUp();
        // 860 / 16 gives the 53.75-wide columns, and half of the height of 100 puts the centre
        // line at 50; every expected step and value below depends on this size.
        editor.setSize (860, 100);
    }

    // Declared before the editor, so it is built first and outlives the editor that holds a
    // reference to it.
    VindraProcessor proc;
    StepEditor editor { proc };
};

TEST_F (StepEditorTest, MousePositionsSetTheStepUnderThePointer)
{
    // Expected results follow step = floor (x / 53.75) + 1 clamped to 1..16 and value = (50 − y) /
    // 45 clamped to ±1, with the right button always writing 0; e.g. (54, 77) gives floor (1.005)
    // + 1 = 2 and −27 / 45 = −0.6.
    struct Case { int x, y; bool right; int step; float value; };
    const Case cases[] = {
        { 0, 5, false, 1, 1.0f },          // tip of a full-scale bar
        { 30, 50, false, 1, 0.0f },        // on the centre line
        { 1, 41, false, 1, 0.2f },         // in the gap left of the first bar
        { 53, 95, false, 1, -1.0f },       // last unit of the first column
        { 54, 77, false, 2, -0.6f },       // first unit of the second column
        { 430, 32, false, 9, 0.4f },
        { 859, 14, false, 16, 0.8f },
        { 900, 50, false, 16, 0.0f },      // right of the editor: last step
        { -40, 68, false, 1, -0.4f },      // left of the editor: first step
        { 200, -30, false, 4, 1.0f },      // above the top: clamped
        { 700, 160, false, 14, -1.0f },    // below the bottom: clamped
        { 300, 10, true, 6, 0.0f },        // the right button draws zeros
        { 300, 95, true, 6, 0.0f },
    };

    for (const auto& c : cases)
    {
        // 0.55 is a value no case expects, so each case must really write its step and cannot pass
        // on what the previous case left behind.
        for (int n = 1; n <= 16; ++n)
            setPlain (proc, stepId (n), 0.55f);

        // Made after the reset, so only the click's own events are recorded.
        Recorder rec (proc);
        editor.mouseDown (mouseAt (editor, c.x, c.y, c.right));
        editor.mouseUp (mouseAt (editor, c.x, c.y, c.right));

        const auto id = stepId (c.step);
        SCOPED_TRACE (testing::Message() << "(" << c.x << ", " << c.y << ") -> " << id);
        EXPECT_NEAR (plainValue (proc, id), c.value, 1e-6f);
        EXPECT_EQ (rec.events, (std::vector<std::string> { "begin " + id.toStdString(), "set " + id.toStdString(),
                                                           "end " + id.toStdString() }));
        // The engine reads the same value.
        EXPECT_NEAR (proc.apvts.getRawParameterValue (id)->load(), c.value, 1e-6f);
    }
}

TEST_F (StepEditorTest, OneStrokeOpensOneGesturePerStepVisited)
{
    Recorder rec (proc);
    // Traced with columns of 53.75 and value (50 − y) / 45: x = 170 falls in column 4, so step 3
    // gets no gesture at all; the right-button drag zeroes step 2, and the release adds no further
    // set.
    editor.mouseDown (mouseAt (editor, 10, 20));     // step 1
    editor.mouseDrag (mouseAt (editor, 40, 30));     // still step 1
    editor.mouseDrag (mouseAt (editor, 60, 40));     // step 2
    editor.mouseDrag (mouseAt (editor, 170, 60));    // step 4, skipping 3
    editor.mouseDrag (mouseAt (editor, 100, 70));    // back to step 2: a new gesture
    editor.mouseDrag (mouseAt (editor, 100, 50, true));
    editor.mouseUp (mouseAt (editor, 100, 50));

    const std::vector<std::string> expected = {
        "begin steg_1", "set steg_1", "set steg_1", "end steg_1",
        "begin steg_2", "set steg_2", "end steg_2",
        "begin steg_4", "set steg_4", "end steg_4",
        "begin steg_2", "set steg_2", "set steg_2", "end steg_2",
    };
    EXPECT_EQ (rec.events, expected);

    // The last left-button positions on steps 1 and 4 were y = 30 and y = 60, giving (50 − 30) /
    // 45 and (50 − 60) / 45.
    EXPECT_NEAR (plainValue (proc, "steg_1"), 20.0f / 45.0f, 1e-6f);
    EXPECT_NEAR (plainValue (proc, "steg_4"), -10.0f / 45.0f, 1e-6f);
    EXPECT_NEAR (plainValue (proc, "steg_2"), 0.0f, 1e-6f);

    // A release with no gesture open sends nothing.
    rec.events.clear();
    editor.mouseUp (mouseAt (editor, 100, 50));
    EXPECT_TRUE (rec.events.empty());
}

TEST_F (StepEditorTest, ClosingMidStrokeEndsTheOpenGesture)
{
    Recorder rec (proc);
    {
        // x = 500 lies in column 10 (500 / 53.75 ≈ 9.3); destroying the editor while the button is
        // still down must close the gesture that the press opened.
        StepEditor doomed (proc);
        doomed.setSize (860, 100);
        doomed.mouseDown (mouseAt (doomed, 500, 20));
    }
    EXPECT_EQ (rec.events, (std::vector<std::string> { "begin steg_10", "set steg_10", "end steg_10" }));
}

//==============================================================================
// Pixel checks: the bars, their highlight and fading, the centre line and the output marker.
class StepEditorPaint : public StepEditorTest
{
protected:
    juce::Colour pixel (int x, int y)
    {
        // Paints the whole component afresh into a cleared image on every call, so each pixel
        // reflects the processor's state at that moment.
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image.getPixelAt (x, y);
    }

    static void expectColour (juce::Colour actual, juce::Colour expected, const char* what)
    {
        // Alpha is ignored, and each colour channel may be off by 3 to allow for rounding in the
        // blending.
        const int tolerance = 3;
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
    }

    static juce::Colour over (juce::Colour c, float alpha) { return PelkColours::ground.overlaidWith (c.withAlpha (alpha)); }
};

TEST_F (StepEditorPaint, BarsShowValuesLengthAndThePlayingStep)
{
    for (int n = 1; n <= 16; ++n)
        setPlain (proc, stepId (n), n % 2 == 1 ? 1.0f : -0.5f);
    setPlain (proc, stepId (5), 0.0f);
    setPlain (proc, "steg_len", 6.0f);
    // stepIndex counts from 0: index 2 highlights step 3, the column centred at x = 133.
    proc.synth.stepIndex.store (2);
    proc.synth.stepValue.store (0.0f);

    // Column centres: 53.75 i + 26.
    expectColour (pixel (26, 20), over (PelkColours::cold, 0.9f), "step 1 rises, inside the pattern");
    expectColour (pixel (26, 60), PelkColours::ground, "nothing below a positive bar");
    expectColour (pixel (80, 60), over (PelkColours::cold, 0.9f), "step 2 hangs below");
    expectColour (pixel (80, 80), PelkColours::ground, "half scale ends at 72.5");
    expectColour (pixel (80, 40), PelkColours::ground, "nothing above a negative bar");
    expectColour (pixel (133, 20), over (PelkColours::text, 0.9f), "the playing step is highlighted");
    expectColour (pixel (241, 30), PelkColours::ground, "a zero step draws no bar");
    expectColour (pixel (349, 20), over (PelkColours::cold, 0.2f), "step 7 is beyond the length");
    expectColour (pixel (833, 60), over (PelkColours::cold, 0.2f), "step 16 is beyond the length");
    expectColour (pixel (54, 20), PelkColours::ground, "the gap between two bars");
    expectColour (pixel (54, 50), PelkColours::line2, "the centre line shows in the gaps");
}

TEST_F (StepEditorPaint, FullLengthAndOutputMarker)
{
    for (int n = 1; n <= 16; ++n)
        setPlain (proc, stepId (n), 1.0f);
    setPlain (proc, "steg_len", 16.0f);
    proc.synth.stepIndex.store (15);
    proc.synth.stepValue.store (-0.6f);   // marker at 50 + 27 = 77

    expectColour (pixel (780, 20), over (PelkColours::cold, 0.9f), "step 15 is inside a full pattern");
    expectColour (pixel (833, 20), over (PelkColours::text, 0.9f), "the playing last step");
    expectColour (pixel (3, 77), PelkColours::sodium, "output marker");
    expectColour (pixel (3, 76), PelkColours::ground, "the marker is one unit high");
    expectColour (pixel (8, 77), PelkColours::ground, "the marker is six units long");
}
} // namespace
