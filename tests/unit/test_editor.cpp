/*
 * Tests for the editor window, each run over a processor in a temporary home folder. The fixture
 * builds the editor only when a test calls open, so a test can first write the stored language
 * that the constructor reads. The panel always keeps its 1100x720 design bounds and is only
 * transformed to fit the window. A language click writes the choice to the settings file at once,
 * but the panel is replaced later from the message loop, which is why several tests pump messages
 * before checking texts.
 */
#include "core/VindraProcessor.h"
#include "editor/VindraEditor.h"

#include "test_editor_support.h"

namespace
{
using editortest::utf8;

class EditorWindow : public editortest::TempHome
{
protected:
    // The editor is built on the processor, so it goes first; the base TearDown then pumps
    // leftover messages and removes the home folder.
    void TearDown() override
    {
        editor.reset();
        proc.reset();
        editortest::TempHome::TearDown();
    }

    VindraEditor& open()
    {
        editor = std::make_unique<VindraEditor> (*proc);
        return *editor;
    }

    std::unique_ptr<VindraProcessor> proc = std::make_unique<VindraProcessor>();
    std::unique_ptr<VindraEditor> editor;
};

// Children later in the editor's child list are painted in front, so a higher index means the
// button sits over the panel.
TEST_F (EditorWindow, OpensAtDesignSizeWithTheLanguageButtonInFront)
{
    auto& ed = open();
    EXPECT_EQ (ed.getWidth(), 1100);
    EXPECT_EQ (ed.getHeight(), 720);
    ASSERT_NE (ed.getContent(), nullptr);
    EXPECT_EQ (ed.getContent()->getBounds(), juce::Rectangle<int> (0, 0, 1100, 720));
    EXPECT_EQ (ed.getLanguageButton().getBounds(), juce::Rectangle<int> (200, 18, 38, 14));
    EXPECT_GT (ed.getIndexOfChildComponent (&ed.getLanguageButton()), ed.getIndexOfChildComponent (ed.getContent()));
    EXPECT_EQ (ed.getLanguageButton().onColour, PelkColours::sodium);
    EXPECT_EQ (&ed.getContent()->getLookAndFeel(), &ed.getLookAndFeel());
    EXPECT_NE (dynamic_cast<PelkLnF*> (&ed.getLookAndFeel()), nullptr);

    // Opening reads the settings but writes nothing, and makes no folder while off screen.
    EXPECT_FALSE (sprak::installningsFil().exists());
    // Checks that neither the settings file nor a "Music" folder was created under the temporary
    // home.
    EXPECT_FALSE (home.getChildFile ("Music").exists());
}

TEST_F (EditorWindow, ScalesThePanelUniformlyWithTheWidth)
{
    auto& ed = open();
    struct Case { int w, h; float scale; };
    // Each scale is width / 1100, and each height is 720 times it, so these shapes need no
    // letterboxing.
    const Case cases[] = { { 825, 540, 0.75f }, { 1100, 720, 1.0f }, { 1375, 900, 1.25f }, { 1650, 1080, 1.5f } };

    for (const auto& c : cases)
    {
        ed.setSize (c.w, c.h);
        auto* content = ed.getContent();
        // The content's own bounds never change; only its transform does.
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1100, 720)) << c.w;
        EXPECT_EQ (content->getTransform(), juce::AffineTransform::scale (c.scale)) << c.w;
        // The panel fills the window and the language button keeps its design spot over it.
        EXPECT_EQ (content->getBoundsInParent(), juce::Rectangle<int> (0, 0, c.w, c.h)) << c.w;
        auto& button = ed.getLanguageButton();
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (200, 18, 38, 14)) << c.w;
        EXPECT_EQ (button.getBoundsInParent(),
                   juce::Rectangle<float> (200.0f, 18.0f, 38.0f, 14.0f).transformedBy (juce::AffineTransform::scale (c.scale)).getSmallestIntegerContainer())
            << c.w;
        // A child deep in the panel lands where the scale puts it.
        auto* undo = &content->undoButton;
        // In design units the undo button sits at 1016,166 with size 72x26; at 0.75 that is
        // 762,124.5 with size 54x19.5, whose smallest integer container is 762,124 with size
        // 54x20.
        EXPECT_EQ (ed.getLocalArea (undo, undo->getLocalBounds()),
                   juce::Rectangle<float> (1016.0f, 166.0f, 72.0f, 26.0f).transformedBy (juce::AffineTransform::scale (c.scale)).getSmallestIntegerContainer())
            << c.w;
    }
}

TEST_F (EditorWindow, ResizeLimitsAndAspectRatio)
{
    auto& ed = open();
    // The corner grip obeys these limits, which are 0.75 and 1.5 times the design size at the
    // design aspect ratio.
    EXPECT_TRUE (ed.isResizable());
    ASSERT_NE (ed.resizableCorner, nullptr);
    auto* constrainer = ed.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1650);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 720.0);

    // Those hold for the corner. What a host asks for it gets, whatever the shape: the panel is
    // scaled by the smaller ratio and centred, so all of it is visible.
    struct Case { int w, h; float scale; int x, y; };
    // The scale is min(w / 1100, h / 720): 1600x720 gives 1.0, and the 500 spare pixels are split
    // into 250 on each side. The expected offsets are whole pixels, so 800x900 leaves (900 -
    // 523.6) / 2 = 188.2 and expects 188.
    const Case asks[] = { { 1600, 720, 1.0f, 250, 0 }, { 800, 900, 800.0f / 1100.0f, 0, 188 }, { 1100, 720, 1.0f, 0, 0 },
                          { 400, 300, 400.0f / 1100.0f, 0, 19 }, { 3000, 2000, 3000.0f / 1100.0f, 0, 18 } };
    for (const auto& a : asks)
    {
        SCOPED_TRACE (juce::String (a.w) + "x" + juce::String (a.h));
        ed.setBoundsConstrained ({ 0, 0, a.w, a.h });
        // Even 400x300, below the minimum, and 3000x2000, above the maximum, keep exactly the size
        // asked for.
        EXPECT_EQ (ed.getBounds(), juce::Rectangle<int> (0, 0, a.w, a.h));
        const auto panel = ed.getLocalArea (ed.getContent(), ed.getContent()->getLocalBounds().toFloat());
        EXPECT_NEAR (panel.getX(), (float) a.x, 0.01f);
        EXPECT_NEAR (panel.getY(), (float) a.y, 0.01f);
        EXPECT_NEAR (panel.getWidth(), 1100.0f * a.scale, 0.01f);
        EXPECT_NEAR (panel.getHeight(), 720.0f * a.scale, 0.01f);
        // The 0.01 margin absorbs float rounding at the panel's edges.
        EXPECT_TRUE (ed.getLocalBounds().toFloat().expanded (0.01f).contains (panel));
        // The panel is centred when the left gap equals the right gap, that is when 2x + width
        // equals the window width.
        EXPECT_LE (std::abs ((panel.getX() * 2.0f + panel.getWidth()) - (float) a.w), 2.0f) << "centred across";
        EXPECT_LE (std::abs ((panel.getY() * 2.0f + panel.getHeight()) - (float) a.h), 2.0f) << "centred down";
    }
}

TEST_F (EditorWindow, LanguageClickStoresTheChoiceAndRebuildsLater)
{
    writeLanguage ("sv");
    auto& ed = open();
    auto* before = ed.getContent();
    EXPECT_EQ (before->undoButton.getButtonText(), utf8 ("ÅNGRA"));

    // Calls the handler directly, with no mouse event.
    ed.getLanguageButton().onClick();

    // Stored at once; the panel is replaced only from the message loop.
    EXPECT_EQ (storedLanguage(), "en");
    EXPECT_TRUE (sprak::engelskt());
    // The same pointer shows that the old panel is still in place until the message loop runs.
    EXPECT_EQ (ed.getContent(), before);
    EXPECT_EQ (before->undoButton.getButtonText(), utf8 ("ÅNGRA"));

    // Runs the queued rebuild.
    editortest::pumpMessages();
    auto* after = ed.getContent();
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->undoButton.getButtonText(), "UNDO");
    EXPECT_EQ (after->tabs[1].getButtonText(), "MOVEMENT");
    EXPECT_EQ (after->spinButton.getButtonText(), "SPIN");
    EXPECT_EQ (after->userBox.getTextWhenNothingSelected(), "MINE");
    EXPECT_EQ (after->getBounds(), juce::Rectangle<int> (0, 0, 1100, 720));
    EXPECT_GT (ed.getIndexOfChildComponent (&ed.getLanguageButton()), ed.getIndexOfChildComponent (after));
    // The corner grip stays in reach over the new panel.
    ASSERT_NE (ed.resizableCorner, nullptr);
    // The rebuilt panel is added after the button and grip, so both must be raised again to stay
    // in front.
    EXPECT_GT (ed.getIndexOfChildComponent (ed.resizableCorner.get()), ed.getIndexOfChildComponent (after));
    EXPECT_TRUE (after->motorPage.isVisible());
}

TEST_F (EditorWindow, TwoQuickClicksEndInTheStartingLanguage)
{
    writeLanguage ("sv");
    auto& ed = open();
    ed.setSize (825, 540);

    ed.getLanguageButton().onClick();
    // Two clicks toggle the stored value from sv to en and back before any rebuild runs.
    ed.getLanguageButton().onClick();
    EXPECT_EQ (storedLanguage(), "sv");

    editortest::pumpMessages();
    auto* content = ed.getContent();
    EXPECT_EQ (content->undoButton.getButtonText(), utf8 ("ÅNGRA"));
    EXPECT_EQ (content->getTransform(), juce::AffineTransform::scale (0.75f)) << "the scale is reapplied to the new panel";
}

TEST_F (EditorWindow, ClosingBeforeTheQueuedRebuildIsSafe)
{
    writeLanguage ("sv");
    // Queues a rebuild, then destroys the editor before the queue is pumped.
    open().getLanguageButton().onClick();
    editor.reset();
    editortest::pumpMessages();   // the queued rebuild finds no editor
    // The stored choice survives, even though no panel was rebuilt.
    EXPECT_EQ (storedLanguage(), "en");
}

TEST_F (EditorWindow, OpensDirectlyInTheStoredLanguage)
{
    writeLanguage ("en");
    auto& ed = open();
    EXPECT_EQ (ed.getContent()->undoButton.getButtonText(), "UNDO");
    EXPECT_EQ (ed.getContent()->spinButton.getButtonText(), "SPIN");
}

TEST_F (EditorWindow, AClickRebuildsOnlyItsOwnEditor)
{
    writeLanguage ("sv");
    auto& first = open();
    // A second editor on the same processor, destroyed at the end of the body and so before
    // TearDown resets the processor.
    VindraEditor second (*proc);
    auto* secondContent = second.getContent();

    first.getLanguageButton().onClick();
    editortest::pumpMessages();
    EXPECT_EQ (first.getContent()->undoButton.getButtonText(), "UNDO");
    EXPECT_EQ (second.getContent(), secondContent);
    EXPECT_EQ (secondContent->undoButton.getButtonText(), utf8 ("ÅNGRA"));
}
} // namespace
