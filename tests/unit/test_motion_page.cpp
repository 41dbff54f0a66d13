/*
 * Checks the motion page's layout and parameter bindings against fixed tables, with a fresh
 * VindraProcessor and a page built at 1090 by 516 in SetUp for each test. Table rows are matched
 * to page->knobs, combos and toggles by kind and in creation order, so each row uses the next
 * control of its kind. A control counts as bound when nudging it while a Recorder listens sets
 * exactly its own id. Other tests cover card and dice geometry, the two columns of slot rows, the
 * order of children and the full set of 84 parameters the page can reach.
 */
#include "editor/MotionPage.h"
#include "editor/PelkColours.h"

#include "test_editor_support.h"
#include "test_motion_page_support.h"

#include <cctype>
#include <map>
#include <set>

namespace
{
using editortest::utf8;
using motiontest::mouseAt;
using motiontest::nudge;
using motiontest::Recorder;

class MotionPageTest : public editortest::TempHome
{
protected:
    void SetUp() override
    {
        editortest::TempHome::SetUp();
        // The page is made after the base SetUp and destroyed before the base TearDown, so it
        // lives entirely inside whatever the base prepares.
        page = std::make_unique<MotionPage> (proc);
        // Every bounds check below assumes this exact size.
        page->setSize (1090, 516);
    }

    void TearDown() override
    {
        page.reset();
        editortest::TempHome::TearDown();
    }

    // The parameters a user edit through the control writes.
    template <typename Control>
    std::vector<std::string> writtenBy (Control& control)
    {
        // The Recorder only listens for the length of this call, so earlier edits never leak into
        // the result; setIds lists each parameter that was set once, in the order it was first
        // set.
        Recorder rec (proc);
        nudge (control);
        return rec.setIds();
    }

    // Declared before page, so it is constructed first and destroyed last; the page is built on
    // it.
    VindraProcessor proc;
    std::unique_ptr<MotionPage> page;
};

enum class Kind { knob, combo, toggle };

struct ControlRow
{
    Kind kind;
    const char* id;
    const char* text;   // caption or button text, UTF-8
    juce::Rectangle<int> bounds;
    // Left as a default colour for combos and toggles, whose colour is never compared.
    juce::Colour colour;   // knobs only
    const char* tooltip;   // Swedish, UTF-8
};

// Each tip is shared by several rows, and loopTip is also the Swedish source the English test
// compares against.
const char* const loopTip = "Envelopen börjar om när den är klar: en långsam, formbar LFO.";
const char* const syncTip = "FRI = egen fart. Annars i takt med låten.";
const char* const restartTip = "Börjar om vid varje ton (per röst). Av = följer låten, samma för alla röster.";

// Every knob, box and toggle of the page, in creation order.
std::vector<ControlRow> controlTable()
{
    using namespace PelkColours;
    // A default colour for rows whose colour the test ignores.
    const juce::Colour none;
    return {
        { Kind::knob, "e2_a", "ATTACK", { 11, 36, 58, 62 }, cold, "" },
        { Kind::knob, "e2_d", "DECAY", { 75, 36, 58, 62 }, cold, "" },
        { Kind::knob, "e2_s", "SUSTAIN", { 139, 36, 58, 62 }, cold, "" },
        { Kind::knob, "e2_r", "RELEASE", { 203, 36, 58, 62 }, cold, "" },
        { Kind::knob, "e3_a", "ATTACK", { 285, 36, 58, 62 }, concrete, "" },
        { Kind::knob, "e3_d", "DECAY", { 349, 36, 58, 62 }, concrete, "" },
        { Kind::knob, "e3_s", "SUSTAIN", { 413, 36, 58, 62 }, concrete, "" },
        { Kind::knob, "e3_r", "RELEASE", { 477, 36, 58, 62 }, concrete, "" },
        { Kind::toggle, "e3_loop", "LOOP", { 450, 7, 50, 20 }, none, loopTip },
        { Kind::combo, "lfo1_form", "", { 558, 34, 112, 22 }, none, "" },
        { Kind::combo, "lfo1_synk", "", { 558, 62, 112, 22 }, none, syncTip },
        { Kind::knob, "lfo1_hast", "FART", { 676, 32, 58, 62 }, sodium, "" },
        { Kind::toggle, "lfo1_om", "OMSTART", { 704, 7, 70, 20 }, none, restartTip },
        { Kind::combo, "lfo2_form", "", { 832, 34, 112, 22 }, none, "" },
        { Kind::combo, "lfo2_synk", "", { 832, 62, 112, 22 }, none, syncTip },
        { Kind::knob, "lfo2_hast", "FART", { 950, 32, 58, 62 }, sodium, "" },
        { Kind::toggle, "lfo2_om", "OMSTART", { 978, 7, 70, 20 }, none, restartTip },
        { Kind::knob, "steg_len", "LÄNGD", { 884, 182, 58, 66 }, cold, "" },
        { Kind::knob, "steg_glid", "GLID", { 948, 182, 58, 66 }, cold, "" },
        { Kind::combo, "steg_takt", "", { 884, 154, 80, 22 }, none, "" },
    };
}

TEST_F (MotionPageTest, ControlsSitWhereTheyShouldAndBindTheirParameters)
{
    const auto table = controlTable();
    // Separate cursors into knobs, combos and toggles: a row of one kind takes the next unused
    // control of that kind, so the table's order within each kind must match the page's creation
    // order.
    size_t k = 0, c = 0, t = 0;
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.id);
        juce::Component* control = nullptr;
        std::vector<std::string> written;
        juce::String tooltip;

        switch (row.kind)
        {
            case Kind::knob:
            {
                // If the table lists more controls of a kind than the page has, the test stops
                // here instead of indexing past the vector.
                ASSERT_LT (k, page->knobs.size());
                auto& knob = *page->knobs[k++];
                control = &knob;
                EXPECT_EQ (knob.caption, utf8 (row.text));
                EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), row.colour);
                tooltip = knob.slider.getTooltip();
                // The slider inside the knob is nudged, because the slider carries the value and
                // the binding.
                written = writtenBy (knob.slider);
                break;
            }
            case Kind::combo:
            {
                ASSERT_LT (c, page->combos.size());
                auto& box = *page->combos[c++];
                control = &box;
                // At least two items are needed: with one item, nudge's step to the next index
                // wraps back to the same item and nothing would be written.
                EXPECT_GT (box.getNumItems(), 1);
                tooltip = box.getTooltip();
                written = writtenBy (box);
                break;
            }
            case Kind::toggle:
            {
                ASSERT_LT (t, page->toggles.size());
                auto& toggle = *page->toggles[t++];
                control = &toggle;
                EXPECT_EQ (toggle.getButtonText(), utf8 (row.text));
                tooltip = toggle.getTooltip();
                written = writtenBy (toggle);
                break;
            }
        }

        EXPECT_EQ (control->getBounds(), row.bounds);
        EXPECT_EQ (control->getParentComponent(), page.get());
        EXPECT_TRUE (control->isVisible());
        EXPECT_EQ (tooltip, utf8 (row.tooltip));
        // Exactly one parameter, the row's own, may be set, so a control that also moved a linked
        // parameter fails here.
        EXPECT_EQ (written, std::vector<std::string> { row.id });
    }
    // Together these show that no control of any kind was left out of the table.
    EXPECT_EQ (k, page->knobs.size());
    EXPECT_EQ (c, page->combos.size());
    EXPECT_EQ (t, page->toggles.size());

    // The step editor is not one of the tabled kinds, so its place is checked on its own.
    EXPECT_EQ (page->stepEditor.getBounds(), juce::Rectangle<int> (12, 150, 860, 100));
    EXPECT_EQ (page->stepEditor.getParentComponent(), page.get());
    EXPECT_TRUE (page->stepEditor.isVisible());
}

TEST_F (MotionPageTest, CardsAndDice)
{
    struct CardRow { const char* title; juce::Rectangle<int> bounds; juce::Colour dice; };
    const CardRow table[] = {
        { "ENV 2", { 0, 0, 266, 112 }, PelkColours::cold },
        { "ENV 3", { 274, 0, 266, 112 }, PelkColours::concrete },
        { "LFO 1", { 548, 0, 266, 112 }, PelkColours::sodium },
        { "LFO 2", { 822, 0, 266, 112 }, PelkColours::sodium },   // ends 2 short of the page
        { "STEGVERK", { 0, 120, 1090, 140 }, PelkColours::cold },
        { "SLADDAR", { 0, 268, 1090, 248 }, PelkColours::sodium },
    };
    ASSERT_EQ (page->cards.size(), std::size (table));
    ASSERT_EQ (page->diceButtons.size(), std::size (table));

    for (size_t i = 0; i < std::size (table); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.title);
        auto& card = *page->cards[i];
        // Each entry pairs a die with the card it belongs to; every motion card has a die, so
        // index i matches card i.
        auto& [diceCard, dice] = page->diceButtons[i];
        EXPECT_EQ (card.title, row.title);
        EXPECT_TRUE (card.subtitle.isEmpty());
        EXPECT_EQ (card.getBounds(), row.bounds);
        EXPECT_EQ (diceCard, &card);
        EXPECT_EQ (dice->colour, row.dice);
        // The die sits 32 from the card's right edge and 6 below its top; for ENV 2 at (0, 0, 266,
        // 112) that gives (234, 6, 22, 22).
        EXPECT_EQ (dice->getBounds(), juce::Rectangle<int> (row.bounds.getRight() - 32, row.bounds.getY() + 6, 22, 22));
        // The tooltip is built around the card's own title.
        EXPECT_EQ (dice->getTooltip(), "Slumpa " + juce::String (row.title) + utf8 (" inom gränser som låter bra. ÅNGRA tar tillbaka."));
    }
}

// Each die draws its own card's parameters and nothing else.
TEST_F (MotionPageTest, DiceRandomiseTheirOwnSection)
{
    // The "m" prefix alone would match many ids, so for the last die a digit must also follow it,
    // as in "m1_kalla".
    const char* prefixes[] = { "e2_", "e3_", "lfo1_", "lfo2_", "steg_", "m" };
    ASSERT_EQ (page->diceButtons.size(), std::size (prefixes));
    for (size_t i = 0; i < std::size (prefixes); ++i)
    {
        SCOPED_TRACE (prefixes[i]);
        Recorder rec (proc);
        // onClick is called directly, so the test exercises the handler without a mouse event.
        page->diceButtons[i].second->onClick();
        const auto ids = rec.setIds();
        // A die that set nothing would otherwise pass the prefix check with no ids at all.
        EXPECT_FALSE (ids.empty());
        for (const auto& id : ids)
        {
            // rfind at position 0 is a starts-with test.
            EXPECT_EQ (id.rfind (prefixes[i], 0), 0u) << id;
            if (i == 5)
            {
                EXPECT_TRUE (std::isdigit ((unsigned char) id[1])) << id;
            }
        }
    }
}

TEST_F (MotionPageTest, SlotRowsFillTwoColumnsOfEight)
{
    for (int s = 0; s < 16; ++s)
    {
        SCOPED_TRACE (s + 1);
        auto& row = *page->slotRows[(size_t) s];
        EXPECT_EQ (row.slot, s);
        EXPECT_EQ (row.getParentComponent(), page.get());
        EXPECT_TRUE (row.isVisible());
        // Slots 0 to 7 fill the left column and 8 to 15 the right one.
        const int x = s < 8 ? 10 : 551;
        // Rows are 26 high; slot 7 sits at y 300 + 26 * 7 = 482, so its bottom is 508, the value
        // checked just below.
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (x, 300 + 26 * (s % 8), 529, 26));
    }
    EXPECT_EQ (page->slotRows[7]->getBottom(), 508);
    EXPECT_EQ (page->slotRows[8]->getPosition(), juce::Point<int> (551, 300));
}

TEST_F (MotionPageTest, ChildrenLieInConstructionOrderWithTheDiceOnTop)
{
    // Cards go to the back as they are made, so the last card made lies furthest back.
    std::vector<juce::Component*> expected;
    // The cards are walked in reverse because each new card goes to the back, leaving the first
    // card made nearest the front of the cards.
    for (int i = (int) page->cards.size() - 1; i >= 0; --i)
        expected.push_back (page->cards[(size_t) i].get());
    for (auto* k : page->envKnobs[0]) expected.push_back (k);
    for (auto* k : page->envKnobs[1]) expected.push_back (k);
    expected.push_back (page->envLoop);
    for (size_t l = 0; l < 2; ++l)
    {
        expected.push_back (page->lfoShape[l]);
        expected.push_back (page->lfoSync[l]);
        expected.push_back (page->lfoRate[l]);
        expected.push_back (page->lfoRestart[l]);
    }
    expected.push_back (&page->stepEditor);
    expected.push_back (page->stepLength);
    expected.push_back (page->stepGlide);
    expected.push_back (page->stepRate);
    for (auto& row : page->slotRows)
        expected.push_back (row.get());
    // The dice come last in the child list, which puts them above everything else.
    for (auto& [card, dice] : page->diceButtons)
        expected.push_back (dice.get());

    std::vector<juce::Component*> actual;
    for (auto* child : page->getChildren())
        actual.push_back (child);
    EXPECT_EQ (actual, expected);

    // Still so after another layout.
    page->setSize (1090, 516);
    page->resized();
    actual.clear();
    for (auto* child : page->getChildren())
        actual.push_back (child);
    EXPECT_EQ (actual, expected);
}

// Every parameter the page can write, and how often: each of the 84 exactly once.
TEST_F (MotionPageTest, ReachesEightyFourParametersEachOnce)
{
    std::map<std::string, int> reached;
    // Counts how often each id was set across every control, so an id written by two controls
    // shows up with a count of 2.
    auto count = [&] (const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            ++reached[id];
    };

    for (auto& k : page->knobs) count (writtenBy (k->slider));
    for (auto& c : page->combos) count (writtenBy (*c));
    for (auto& t : page->toggles) count (writtenBy (*t));
    for (auto& row : page->slotRows)
    {
        count (writtenBy (row->source));
        count (writtenBy (row->target));
        count (writtenBy (row->amount));
    }
    auto& steps = page->stepEditor;
    for (int i = 0; i < 16; ++i)
    {
        Recorder rec (proc);
        // The editor is 860 wide, so each of the 16 steps spans 53.75 pixels; i = 1 gives x = 73,
        // which is 20 pixels into the second step.
        const int x = (int) (53.75f * (float) i + 20.0f);
        // A press and release at one point, with no drag in between, edits only the step under it.
        steps.mouseDown (mouseAt (steps, x, 10));
        steps.mouseUp (mouseAt (steps, x, 10));
        count (rec.setIds());
    }

    std::set<std::string> expected = { "e2_a", "e2_d", "e2_s", "e2_r", "e3_a", "e3_d", "e3_s", "e3_r", "e3_loop",
                                       "lfo1_form", "lfo1_synk", "lfo1_hast", "lfo1_om",
                                       "lfo2_form", "lfo2_synk", "lfo2_hast", "lfo2_om",
                                       "steg_len", "steg_glid", "steg_takt" };
    for (int n = 1; n <= 16; ++n)
    {
        expected.insert ("steg_" + std::to_string (n));
        for (const char* suffix : { "_kalla", "_mal", "_mangd" })
            expected.insert ("m" + std::to_string (n) + suffix);
    }
    // 20 named ids plus 16 steps plus 16 slots times 3 suffixes gives 84, which guards the
    // expected list itself.
    ASSERT_EQ (expected.size(), 84u);

    std::set<std::string> actual;
    for (const auto& [id, times] : reached)
    {
        actual.insert (id);
        // A count above 1 means two controls write the same parameter.
        EXPECT_EQ (times, 1) << id;
    }
    // Catches parameters that are missing and any unexpected extras.
    EXPECT_EQ (actual, expected);
}

TEST_F (MotionPageTest, EnglishPageTranslatesTooltipsWhenBuilt)
{
    // The flags are set before the page is built, since tooltips are translated while the page is
    // constructed.
    sprak::laddat() = true;
    sprak::lage() = true;
    MotionPage english (proc);
    // A tooltip different from the Swedish source shows that translation happened, and the
    // non-empty check rules out a lookup that returned nothing.
    EXPECT_NE (english.toggles[0]->getTooltip(), utf8 (loopTip));
    EXPECT_FALSE (english.toggles[0]->getTooltip().isEmpty());
    // The slot amount tooltip must be translated too, not only the toggles.
    EXPECT_NE (english.slotRows[0]->amount.getTooltip(), utf8 ("Mängd: \xe2\x88\x92" "100 .. +100. Dubbelklick = 0."));
}
} // namespace
