// The finished editor edits every parameter: the three pages and the macro row together reach
// each of the 156 parameters exactly once.

#include "editor/StepEditor.h"
#include "editor/VindraContent.h"
#include "editor/VindraEditor.h"
#include "test_editor_support.h"
#include "test_motion_page_support.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace motiontest;

struct EditorCoverage : editortest::TempHome
{
    // Every parameter written by a user edit of each control below `root`.
    void collect (juce::Component& root, VindraProcessor& proc, std::map<std::string, int>& reached)
    {
        // Records the parameter ids that a single nudge of one control sets, and adds one to each
        // id's count.
        auto edit = [&] (auto& control)
        {
            Recorder rec (proc);
            nudge (control);
            for (const auto& id : rec.setIds())
                ++reached[id];
        };

        // The step editor is counted as a whole and not walked into: one drag at y = 5, from x = 1
        // in steps of 4 across its width.
        if (auto* steps = dynamic_cast<StepEditor*> (&root))
        {
            // One stroke across all bars writes each step once.
            Recorder rec (proc);
            steps->mouseDown (mouseAt (*steps, 1, 5));
            for (int x = 1; x < steps->getWidth(); x += 4)
                steps->mouseDrag (mouseAt (*steps, x, 5));
            steps->mouseUp (mouseAt (*steps, steps->getWidth() - 1, 5));
            for (const auto& id : rec.setIds())
                ++reached[id];
            return;
        }
        if (auto* slider = dynamic_cast<juce::Slider*> (&root))
            return edit (*slider);
        if (auto* box = dynamic_cast<juce::ComboBox*> (&root))
            return edit (*box);
        // Only buttons that toggle state edit a parameter; other buttons fall through to the child
        // walk.
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getClickingTogglesState())
            return edit (*button);

        // Controls return above, so a slider's or box's own children are never counted twice.
        for (auto* child : root.getChildren())
            collect (*child, proc, reached);
    }
};
} // namespace

TEST_F (EditorCoverage, PagesAndMacroRowReachEveryParameterExactlyOnce)
{
    VindraProcessor proc;
    VindraEditor editor (proc);
    auto* content = editor.getContent();
    ASSERT_NE (content, nullptr);

    // One map each for the three pages and the macro row; 51 + 84 + 13 + 8 = 156.
    std::map<std::string, int> perPage[4];
    collect (content->motorPage, proc, perPage[0]);
    collect (content->motionPage, proc, perPage[1]);
    collect (content->fxPage, proc, perPage[2]);
    for (auto& macro : content->macroKnobs)
        collect (*macro, proc, perPage[3]);

    EXPECT_EQ (perPage[0].size(), 51u);
    EXPECT_EQ (perPage[1].size(), 84u);
    EXPECT_EQ (perPage[2].size(), 13u);
    EXPECT_EQ (perPage[3].size(), 8u);

    std::map<std::string, int> all;
    for (auto& page : perPage)
        for (auto& [id, times] : page)
            all[id] += times;
    for (const auto& id : vn::ParamCache::canonicalIds())
        EXPECT_EQ (all[id.toStdString()], 1) << id;
    EXPECT_EQ (all.size(), 156u);
}
