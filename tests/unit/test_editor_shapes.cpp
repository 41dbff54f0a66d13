// The editor in windows of several sizes and shapes, in both languages, on all three pages: the
// whole panel is drawn inside the window, centred, on bare ground around it. The pictures are
// written to "editor_shapes" in the test's working folder for a look by eye.

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/VindraEditor.h"

#include "test_editor_support.h"

namespace
{
class EditorShapes : public editortest::TempHome
{
protected:
    void TearDown() override
    {
        editor.reset();
        proc.reset();
        editortest::TempHome::TearDown();
    }

    std::unique_ptr<VindraProcessor> proc = std::make_unique<VindraProcessor>();
    std::unique_ptr<VindraEditor> editor;
};

TEST_F (EditorShapes, ThePanelIsWhollyInsideWindowsOfEveryShape)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor_shapes");
    ASSERT_TRUE (folder.createDirectory());
    const char* const pages[] = { "motor", "rorelse", "effekter" };

    for (const char* language : { "sv", "en" })
    {
        writeLanguage (language);
        editor = std::make_unique<VindraEditor> (*proc);

        for (const auto& [w, h] : { std::pair { 825, 540 }, std::pair { 1100, 720 }, std::pair { 1600, 720 }, std::pair { 800, 900 } })
        {
            const auto shape = juce::String (w) + "x" + juce::String (h);
            SCOPED_TRACE (juce::String (language) + " " + shape);
            editor->setBoundsConstrained ({ 0, 0, w, h });
            ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, w, h));

            const auto panel = editor->getLocalArea (editor->getContent(), editor->getContent()->getLocalBounds().toFloat())
                                   .getSmallestIntegerContainer();
            for (int page = 0; page < 3; ++page)
            {
                editor->getContent()->tabs[(size_t) page].triggerClick();
                editortest::pumpMessages();
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
                juce::PNGImageFormat png;
                juce::FileOutputStream out (folder.getChildFile (juce::String (language) + "_" + shape + "_" + pages[page] + ".png"));
                out.setPosition (0);
                out.truncate();
                png.writeImageToStream (image, out);

                // Nothing but ground outside the panel (its anti-aliased edge aside, and the
                // resizer's grip in the window's corner); the panel's corners are painted.
                long outside = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (! panel.expanded (1).contains (x, y) && ! (x >= w - 20 && y >= h - 20)
                            && image.getPixelAt (x, y).getARGB() != PelkColours::ground.getARGB())
                            ++outside;
                EXPECT_EQ (outside, 0) << pages[page];
                EXPECT_TRUE (editor->getLocalBounds().contains (panel)) << pages[page];
                EXPECT_NEAR (panel.getCentreX(), w / 2, 1) << pages[page];
                EXPECT_NEAR (panel.getCentreY(), h / 2, 1) << pages[page];
            }
        }
        editor.reset();
    }
}
} // namespace
