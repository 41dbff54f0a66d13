/*
 * Tests the editor's main content panel against a live processor. It checks the children's fixed
 * layout and stacking order, texts and colours, tab switching and the about card, and the level
 * bar. It also checks how the panel's timer tick picks up what the processor changes on another
 * thread: preset, undo count and level. The fixture builds the view through
 * editortest::ProcessorView and sizes it to 1100 by 720 before each test. Most tests call
 * timerCallback directly so each sync happens at a known moment; one relies on the running timer
 * instead.
 */
#include "common/PumpUntil.h"
#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/VindraContent.h"
#include "presets/Preset.h"

#include "test_editor_support.h"

#include <thread>

namespace
{
using editortest::utf8;

class ContentPanel : public editortest::ProcessorView<VindraContent>
{
protected:
    void SetUp() override
    {
        ProcessorView::SetUp();
        // Setting the bounds lays the children out at the design positions the first test checks.
        view->setBounds (0, 0, 1100, 720);
    }

    // Renders part of the view into an image, so tests can compare what is drawn before and after
    // a change.
    juce::Image snapshot (juce::Rectangle<int> area) { return view->createComponentSnapshot (area, false); }

    // Walks a's size pixel by pixel. Callers pass two snapshots of the same area, so the sizes
    // match.
    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
};

TEST_F (ContentPanel, ChildrenSitAtTheirDesignBounds)
{
    struct Row { const char* what; juce::Component* child; juce::Rectangle<int> bounds; };
    auto& p = *view;
    const Row rows[] = {
        { "logo",     &p.logo,          { 12, 8, 230, 54 } },
        { "category", &p.categoryBox,   { 256, 18, 110, 28 } },
        { "preset",   &p.presetBox,     { 372, 18, 250, 28 } },
        { "<",        &p.prevButton,    { 626, 18, 30, 28 } },
        { ">",        &p.nextButton,    { 660, 18, 30, 28 } },
        { "SNURRA",   &p.spinButton,    { 700, 14, 100, 36 } },
        { "SPARA",    &p.saveButton,    { 808, 18, 70, 28 } },
        { "EGNA",     &p.userBox,       { 884, 18, 110, 28 } },
        { "macro 1",  p.macroKnobs[0].get(), { 122, 78, 70, 72 } },
        { "macro 2",  p.macroKnobs[1].get(), { 244, 78, 70, 72 } },
        { "macro 3",  p.macroKnobs[2].get(), { 366, 78, 70, 72 } },
        { "macro 4",  p.macroKnobs[3].get(), { 488, 78, 70, 72 } },
        { "macro 5",  p.macroKnobs[4].get(), { 610, 78, 70, 72 } },
        { "macro 6",  p.macroKnobs[5].get(), { 732, 78, 70, 72 } },
        { "macro 7",  p.macroKnobs[6].get(), { 854, 78, 70, 72 } },
        { "macro 8",  p.macroKnobs[7].get(), { 976, 78, 70, 72 } },
        { "MOTOR",    &p.tabs[0],       { 12, 166, 106, 26 } },
        { "RÖRELSE",  &p.tabs[1],       { 124, 166, 106, 26 } },
        { "EFFEKTER", &p.tabs[2],       { 236, 166, 106, 26 } },
        { "SLUMPA",   &p.randomButton,  { 902, 166, 110, 26 } },
        { "ÅNGRA",    &p.undoButton,    { 1016, 166, 72, 26 } },
        { "motor",    &p.motorPage,     { 5, 198, 1090, 516 } },
        { "motion",   &p.motionPage,    { 5, 198, 1090, 516 } },
        { "fx",       &p.fxPage,        { 5, 198, 1090, 516 } },
        { "about",    &p.about,         { 0, 0, 1100, 720 } },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.what;
        // Every listed child, including the three pages and the about card, is a direct child of
        // the panel.
        EXPECT_EQ (row.child->getParentComponent(), view.get()) << row.what;
    }
    // voicesBox and macroBox are plain rectangles the panel paints into, not components.
    EXPECT_EQ (p.voicesBox, juce::Rectangle<int> (1004, 18, 84, 28));
    EXPECT_EQ (p.macroBox, juce::Rectangle<int> (12, 70, 1076, 88));
    for (auto& knob : p.macroKnobs)
        EXPECT_EQ (knob->knob.getBounds(), juce::Rectangle<int> (0, 0, 70, 72));
}

TEST_F (ContentPanel, BuildsItsControlsInOrderWithTheirTexts)
{
    auto& p = *view;
    // Later children lie in front: the about card covers everything, the pages cover the row.
    const juce::Component* order[] = { &p.logo, &p.categoryBox, &p.presetBox, &p.prevButton, &p.nextButton,
                                       &p.spinButton, &p.randomButton, &p.undoButton, &p.saveButton, &p.userBox,
                                       p.macroKnobs[0].get(), p.macroKnobs[7].get(), &p.tabs[0], &p.tabs[2],
                                       &p.motorPage, &p.motionPage, &p.fxPage, &p.about };
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LT (p.getIndexOfChildComponent (order[i - 1]), p.getIndexOfChildComponent (order[i])) << i;

    EXPECT_EQ (p.spinButton.getButtonText(), "SNURRA");
    EXPECT_EQ (p.undoButton.getButtonText(), utf8 ("ÅNGRA"));
    EXPECT_EQ (p.tabs[1].getButtonText(), utf8 ("RÖRELSE"));
    EXPECT_EQ (p.userBox.getTextWhenNothingSelected(), "EGNA");
    EXPECT_EQ (p.spinButton.findColour (juce::TextButton::buttonColourId), PelkColours::sodium);
    EXPECT_EQ (p.spinButton.findColour (juce::TextButton::textColourOffId), PelkColours::ground);

    // One category per distinct bank category, in order of first appearance.
    juce::StringArray expected;
    for (const auto& preset : vn::presets())
        expected.addIfNotAlreadyThere (preset.category);
    ASSERT_EQ (p.categoryBox.getNumItems(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (p.categoryBox.getItemText (i), expected[i]);

    for (int k = 0; k < 8; ++k)
    {
        auto& slider = p.macroKnobs[(size_t) k]->knob.slider;
        // Even knobs get sodium and odd knobs cold, alternating across the row.
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId), k % 2 == 0 ? PelkColours::sodium : PelkColours::cold) << k;
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << k;
    }
}

TEST_F (ContentPanel, TabsShowExactlyOnePageAndTheLogoOpensTheAboutCard)
{
    auto& p = *view;
    auto visiblePages = [&] { return juce::String (p.motorPage.isVisible() ? "M" : "") + (p.motionPage.isVisible() ? "R" : "") + (p.fxPage.isVisible() ? "E" : ""); };
    EXPECT_EQ (visiblePages(), "M");
    EXPECT_TRUE (p.tabs[0].getToggleState());
    EXPECT_FALSE (p.about.isVisible());

    const char* expected[] = { "M", "R", "E" };
    // Tab 1 is clicked twice in a row: clicking the active tab must keep the same single page
    // showing.
    for (int i : { 2, 1, 1, 0 })
    {
        p.tabs[(size_t) i].triggerClick();
        editortest::pumpMessages();
        EXPECT_EQ (visiblePages(), expected[i]) << i;
        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (p.tabs[(size_t) t].getToggleState(), t == i);
    }

    // onClick is called directly. The about card then becomes the last child, in front of
    // everything.
    p.logo.onClick();
    EXPECT_TRUE (p.about.isVisible());
    EXPECT_EQ (p.getIndexOfChildComponent (&p.about), p.getNumChildComponents() - 1);
}

TEST_F (ContentPanel, LevelBarColourAndWidth)
{
    struct Case { float level; juce::Colour colour; int width; };
    const Case cases[] = {
        { 0.0f, PelkColours::cold, 0 },
        { 0.5f, PelkColours::cold, 39 },
        { 0.95f, PelkColours::cold, 74 },
        { 0.951f, PelkColours::concrete, 74 },
        { 1.0f, PelkColours::concrete, 78 },
        { 1.5f, PelkColours::concrete, 78 },
        { -0.3f, PelkColours::cold, 0 },
        { std::numeric_limits<float>::quiet_NaN(), PelkColours::cold, 0 },
    };
    for (const auto& c : cases)
    {
        const auto bar = VindraContent::levelBar (c.level, 84);
        EXPECT_EQ (bar.colour, c.colour) << c.level;
        EXPECT_EQ (bar.width, c.width) << c.level;
    }
}

TEST_F (ContentPanel, LevelBarIsDrawnFromThePublishedLevel)
{
    // Sample the bar's middle row just inside its left end and near its right end (1007..1085).
    auto sample = [&] (float level)
    {
        proc->synth.meterLevel = level;
        auto image = snapshot (view->voicesBox);
        // x 5 and x 78 in the voicesBox image. Half level draws 39 pixels, covering the first
        // point but not the second.
        return std::make_pair (image.getPixelAt (5, 4), image.getPixelAt (78, 4));
    };
    const auto background = PelkColours::raised;
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Allows a difference under 12 per channel, for the bar's alpha and edge smoothing.
        return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12 && std::abs (a.getBlue() - b.getBlue()) < 12;
    };

    const auto silent = sample (0.0f);
    EXPECT_TRUE (near (silent.first, background));
    EXPECT_TRUE (near (silent.second, background));

    const auto half = sample (0.5f);
    EXPECT_TRUE (near (half.first, background.overlaidWith (PelkColours::cold.withAlpha (0.85f))));
    EXPECT_TRUE (near (half.second, background));

    const auto loud = sample (1.5f);
    EXPECT_TRUE (near (loud.first, background.overlaidWith (PelkColours::concrete.withAlpha (0.85f))));
    EXPECT_TRUE (near (loud.second, background.overlaidWith (PelkColours::concrete.withAlpha (0.85f))));
}

TEST_F (ContentPanel, ProgramChangeOnAnotherThreadReachesTheBoxesWithinOneTick)
{
    auto& p = *view;
    const auto& bank = vn::presets();
    ASSERT_GT (bank.size(), 40u);

    // Pick a program in another category than the start-up one, with a named macro if there is one.
    int target = -1;
    // Searches backwards for a preset outside the start-up category with a named first macro; if
    // none is found, the last preset is used.
    for (int i = (int) bank.size() - 1; i > 0 && target < 0; --i)
        if (bank[(size_t) i].category != bank[0].category && bank[(size_t) i].macroNames[0].isNotEmpty())
            target = i;
    if (target < 0)
        target = (int) bank.size() - 1;
    const auto& preset = bank[(size_t) target];

    p.timerCallback();   // the first tick always syncs
    const auto nameArea = juce::Rectangle<int> (360, 4, 400, 12);
    const auto before = snapshot (nameArea);

    // Joining before any check guarantees the preset change has finished on the other thread.
    std::thread host ([&] { proc->applyPreset (target); });
    host.join();

    // Nothing moves before the tick ...
    EXPECT_NE (p.presetBox.getSelectedId(), target + 1);
    p.timerCallback();

    // ... and everything after it.
    EXPECT_EQ (p.lastSerial, proc->presetSerial.load());
    EXPECT_EQ (p.categoryBox.getText(), preset.category);
    EXPECT_EQ (p.presetBox.getSelectedId(), target + 1);
    EXPECT_EQ (p.presetBox.getText(), preset.name);
    for (int k = 0; k < 8; ++k)
    {
        // An empty macro name falls back to "MAKRO" plus the knob number.
        const auto expected = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
        EXPECT_EQ (p.macroKnobs[(size_t) k]->knob.caption, expected) << k;
    }
    EXPECT_FALSE (samePixels (before, snapshot (nameArea))) << "the name drawn is the new program's";

    // The preset box lists exactly the programs of the shown category.
    int listed = 0;
    for (const auto& other : bank)
        listed += other.category == preset.category ? 1 : 0;
    // A category with no other presets would list just 1.
    EXPECT_EQ (p.presetBox.getNumItems(), listed);
}

TEST_F (ContentPanel, UndoButtonFollowsTheUndoCount)
{
    auto& p = *view;
    ASSERT_FALSE (proc->canUndo());
    p.timerCallback();
    EXPECT_FALSE (p.undoButton.isEnabled());

    // Applying a preset leaves a step to undo.
    std::thread host ([&] { proc->applyPreset (3); });
    host.join();
    p.timerCallback();
    EXPECT_TRUE (p.undoButton.isEnabled());
}

TEST_F (ContentPanel, RandomiseAndUndoButtonsReachTheProcessor)
{
    auto& p = *view;
    p.timerCallback();
    // The state's XML text serves as the snapshot to compare against after randomising.
    const auto before = proc->apvts.copyState().createXml()->toString();

    p.randomButton.triggerClick();
    editortest::pumpMessages();
    EXPECT_TRUE (proc->canUndo());
    EXPECT_NE (proc->apvts.copyState().createXml()->toString(), before);
    p.timerCallback();
    EXPECT_TRUE (p.undoButton.isEnabled());

    p.undoButton.triggerClick();
    editortest::pumpMessages();
    // One undo takes back the single randomise, so nothing is left to undo.
    EXPECT_FALSE (proc->canUndo());
    p.timerCallback();
    EXPECT_FALSE (p.undoButton.isEnabled());

    p.spinButton.triggerClick();
    editortest::pumpMessages();
    // SNURRA also leaves a step to undo.
    EXPECT_TRUE (proc->canUndo());
}

TEST_F (ContentPanel, LogoTurnsWithTheLevelEveryTick)
{
    auto& p = *view;
    proc->synth.meterLevel = 0.0f;
    p.timerCallback();
    EXPECT_NEAR (p.logo.phase, 0.02f, 1e-6f);

    proc->synth.meterLevel = 1.0f;
    p.timerCallback();
    // Each tick advances the phase by 0.02 plus 0.27 times the level: 0.02 at silence, then 0.29
    // in total after a second tick at full level.
    EXPECT_NEAR (p.logo.phase, 0.02f + 0.27f, 1e-6f);
}

TEST_F (ContentPanel, TheRunningTimerFollowsWithoutManualTicks)
{
    std::thread host ([&] { proc->applyPreset (7); });
    host.join();

    // Program 7 shows as id 8. pumpUntil processes messages until the panel's own timer has
    // synced.
    EXPECT_TRUE (testwait::pumpUntil ([&] { return view->presetBox.getSelectedId() == 8; }))
        << "the panel shows " << view->presetBox.getSelectedId();
}

TEST_F (ContentPanel, StepButtonsWrapAroundTheBank)
{
    auto& p = *view;
    const int n = (int) vn::presets().size();

    p.prevButton.triggerClick();
    editortest::pumpMessages();
    // Stepping back from program 0 wraps to the last program, and stepping forward from there
    // wraps to 0.
    EXPECT_EQ (proc->currentProgram.load(), n - 1);

    p.nextButton.triggerClick();
    editortest::pumpMessages();
    EXPECT_EQ (proc->currentProgram.load(), 0);
}

TEST_F (ContentPanel, BuildingThePanelOffScreenCreatesNoFolder)
{
    // Building the panel offscreen creates neither a Music folder in the fixture's home nor the
    // file returned by sprak::installningsFil.
    EXPECT_FALSE (home.getChildFile ("Music").exists());
    EXPECT_FALSE (sprak::installningsFil().exists());
}
} // namespace
