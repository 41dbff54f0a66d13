/*
 * Tests of FxPage driven through a VindraProcessor, with the fixture giving the page its 1090 x
 * 516 size after the base fixture's setup. One table-driven test covers every knob, choice box and
 * toggle: its bounds, caption, arc colour and empty tooltip, and that a value travels both ways
 * between parameter and control. Other tests cover the four cards and their dice, and check that
 * each die's click touches only its own effect's parameters. The rest cover the help text and
 * where it is painted in both languages, and that nothing is painted before the first layout.
 * Pixel checks paint onto an image filled with PelkColours::ground and count pixels that differ
 * from it.
 */
#include "core/VindraProcessor.h"
#include "editor/FxPage.h"
#include "editor/PelkColours.h"

#include "test_editor_support.h"

#include <set>
#include <string>

namespace
{
using editortest::utf8;

// Expected FxPage::helpText() before sprak::lage() is set; compared through utf8 so the non-ASCII
// letters match byte for byte.
const char* const helpSwedish =
    "Effekterna går också att styra med sladdar: välj CHORUS, DELAY eller REVERB som mål, med en makro, "
    "STEGVERKET, modhjulet eller en LFO som inte startar om som källa.\n\n"
    "Allt under \xe2\x80\x93" "0,3 dBFS släpps igenom orört. Toppar över det tas av limitern, så VINDRA klipper aldrig i Bitwig.";
// Expected FxPage::helpText() once sprak::lage() is true.
const char* const helpEnglish =
    "The effects can also be controlled with patch cables: choose CHORUS, DELAY or REVERB as the target, with a macro, "
    "the STEP SEQ, the mod wheel or a free-running LFO as the source.\n\n"
    "Everything below \xe2\x80\x93" "0.3 dBFS passes untouched. Peaks above it are caught by the limiter, so VINDRA never clips in your DAW.";

// Fixture over ProcessorView<FxPage>, whose proc and view every test uses; adds lookups of
// parameters by id and a paint of the page's own layer.
class FxPageTest : public editortest::ProcessorView<FxPage>
{
protected:
    void SetUp() override
    {
        ProcessorView::SetUp();
        // Child bounds checked below are in the page's own coordinates, so the offset does not
        // move them; the 1090 x 516 size is what the expected card, control and help-area
        // rectangles are laid out against.
        view->setBounds (5, 198, 1090, 516);
    }

    // The id must name a parameter of the processor's apvts, since the result is dereferenced as
    // is.
    juce::RangedAudioParameter& param (const char* id) { return *proc->apvts.getParameter (id); }
    // The current value in the parameter's own units: its normalised 0..1 value mapped back
    // through its range.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    // The page's own paint only (the help text), over the panel's ground colour.
    juce::Image paintHelp()
    {
        // Filled with ground first, so any pixel still equal to ground afterwards was left
        // unpainted by the page.
        juce::Image image (juce::Image::RGB, 1090, 516, true);
        juce::Graphics g (image);
        g.fillAll (PelkColours::ground);
        // Calls only the page's paint, not paintEntireComponent, so cards and controls add no
        // pixels and only the help text can show.
        view->paint (g);
        return image;
    }
};

// Every control of the page in one table: the kind, its place in the page's lists (creation
// order), the parameter it edits, its caption or text, its arc colour and its bounds.
TEST_F (FxPageTest, ControlsBindToTheirParametersAtTheirDesignBounds)
{
    enum Kind { knob, box, toggle };
    struct Row { Kind kind; size_t index; const char* id; const char* text; juce::Colour colour; juce::Rectangle<int> bounds; };
    // index is the position within that kind's own list: knobs, combos and toggles are counted
    // apart, so the box and the toggle are both 0 while the knobs run 0 to 10 around them. Colour
    // is only checked for knobs.
    const Row rows[] = {
        { knob,   0,  "ch_hast",     "FART",         PelkColours::cold,     { 23, 52, 58, 62 } },
        { knob,   1,  "ch_djup",     "DJUP",         PelkColours::cold,     { 103, 52, 58, 62 } },
        { knob,   2,  "ch_mix",      "MIX",          PelkColours::cold,     { 183, 52, 58, 62 } },
        { box,    0,  "dl_tid",      "",             {},                    { 286, 34, 80, 22 } },
        { toggle, 0,  "dl_pingpong", "PING-PONG",    {},                    { 372, 34, 90, 22 } },
        { knob,   3,  "dl_aterk",    "ÅTERKOPPLING", PelkColours::sodium,   { 297, 72, 58, 62 } },
        { knob,   4,  "dl_ton",      "TON",          PelkColours::sodium,   { 377, 72, 58, 62 } },
        { knob,   5,  "dl_mix",      "MIX",          PelkColours::sodium,   { 457, 72, 58, 62 } },
        { knob,   6,  "rv_storlek",  "STORLEK",      PelkColours::concrete, { 571, 52, 58, 62 } },
        { knob,   7,  "rv_damp",     "DÄMPNING",     PelkColours::concrete, { 651, 52, 58, 62 } },
        { knob,   8,  "rv_mix",      "MIX",          PelkColours::concrete, { 731, 52, 58, 62 } },
        { knob,   9,  "bredd",       "BREDD",        PelkColours::steel,    { 845, 52, 58, 62 } },
        { knob,   10, "master",      "MASTER",       PelkColours::steel,    { 925, 52, 58, 62 } },
    };

    // Exact counts make the table complete: a control added to the page fails here instead of
    // going unchecked.
    ASSERT_EQ (view->knobs.size(), 11u);
    ASSERT_EQ (view->combos.size(), 1u);
    ASSERT_EQ (view->toggles.size(), 1u);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        auto& p = param (r.id);
        switch (r.kind)
        {
            case knob:
            {
                auto& k = *view->knobs[r.index];
                EXPECT_EQ (k.getBounds(), r.bounds);
                // Captions hold letters such as Å and Ä, so the expected text goes through utf8
                // before comparing.
                EXPECT_EQ (k.caption, utf8 (r.text));
                EXPECT_EQ (k.slider.findColour (juce::Slider::rotarySliderFillColourId), r.colour);
                EXPECT_TRUE (k.slider.getTooltip().isEmpty());

                // Host to knob, then knob to host.
                p.setValueNotifyingHost (0.37f);
                // Tolerance scales with the slider's maximum, so wide ranges get a looser bound: a
                // maximum of 10 allows 1e-4 * 11 = 1.1e-3.
                EXPECT_NEAR (k.slider.getValue(), p.convertFrom0to1 (0.37f), 1e-4 * (1.0 + std::abs (k.slider.getMaximum())));
                const double target = p.convertFrom0to1 (0.81f);
                // Synchronous notification lets the change reach the parameter within this call,
                // so the check needs no message pumping.
                k.slider.setValue (target, juce::sendNotificationSync);
                EXPECT_NEAR (p.getValue(), 0.81f, 1e-3f);
                break;
            }
            case box:
            {
                auto& c = *view->combos[r.index];
                EXPECT_EQ (c.getBounds(), r.bounds);
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p);
                ASSERT_NE (choice, nullptr);
                // Item 2 is compared next, so the choice parameter must have at least three
                // choices.
                ASSERT_EQ (c.getNumItems(), choice->choices.size());
                EXPECT_EQ (c.getItemText (2), choice->choices[2]);
                // Item ids run one above the choice index: id 3 selects index 2.
                c.setSelectedId (3, juce::sendNotificationSync);
                EXPECT_EQ (choice->getIndex(), 2);
                EXPECT_TRUE (c.getTooltip().isEmpty());
                break;
            }
            case toggle:
            {
                auto& t = *view->toggles[r.index];
                EXPECT_EQ (t.getBounds(), r.bounds);
                EXPECT_EQ (t.getButtonText(), r.text);
                // The state is read from the normalised value with a 0.5 threshold, so the check
                // holds whichever default the toggle starts with.
                const bool before = p.getValue() >= 0.5f;
                t.triggerClick();
                // triggerClick delivers its click asynchronously, so messages must be pumped
                // before the parameter changes.
                editortest::pumpMessages();
                EXPECT_EQ (p.getValue() >= 0.5f, ! before);
                EXPECT_TRUE (t.getTooltip().isEmpty());
                break;
            }
        }
    }
}

TEST_F (FxPageTest, CardsDiceAndSubtitles)
{
    // dice says whether the card carries a die; colour is that die's colour and is unused for
    // MASTER.
    struct Row { Card* card; const char* title; juce::Rectangle<int> bounds; bool dice; juce::Colour colour; const char* subtitle; };
    const Row rows[] = {
        { view->chorusCard, "CHORUS", { 0, 0, 266, 160 },   true,  PelkColours::cold,     "" },
        { view->delayCard,  "DELAY",  { 274, 0, 266, 160 }, true,  PelkColours::sodium,   "" },
        { view->reverbCard, "REVERB", { 548, 0, 266, 160 }, true,  PelkColours::concrete, "" },
        { view->masterCard, "MASTER", { 822, 0, 268, 160 }, false, {},                    "golvgaranti: limiter vid \xe2\x88\x92" "0,3 dBFS" },
    };
    ASSERT_EQ (view->cards.size(), 4u);
    // Three dice for four cards: MASTER has none.
    ASSERT_EQ (view->diceButtons.size(), 3u);

    // Advances only on rows with a die, so diceButtons must hold them in the same order as those
    // rows.
    size_t die = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.title);
        EXPECT_EQ (r.card->title, r.title);
        EXPECT_EQ (r.card->getBounds(), r.bounds);
        EXPECT_EQ (r.card->subtitle, utf8 (r.subtitle));
        if (! r.dice)
            continue;
        auto& [card, button] = view->diceButtons[die++];
        EXPECT_EQ (card, r.card);
        EXPECT_EQ (button->colour, r.colour);
        // Each die is 22 x 22, 6 down, ending 10 inside its card's right edge: CHORUS ends at 266,
        // so its die spans x 234 to 256.
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (r.bounds.getRight() - 32, 6, 22, 22));
    }

    // Cards lie behind every control, and the dice in front of everything after a layout.
    const int n = view->getNumChildComponents();
    // Children later in the list draw on top, so the four cards must come first to lie behind the
    // controls.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE (dynamic_cast<Card*> (view->getChildComponent (i)), nullptr) << i;
    // The three dice must be the last children, in card order, to draw over everything else.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (view->getChildComponent (n - 3 + i), view->diceButtons[(size_t) i].second.get());

    // The MASTER card ends at the page's right edge.
    EXPECT_EQ (view->masterCard->getRight(), 1090);
}

// Each die draws its own effect's parameters and nothing else.
TEST_F (FxPageTest, DiceRandomiseTheirOwnEffect)
{
    // Collects the ids of parameters changed while it lives; it registers in its constructor and
    // unregisters in its destructor, so each loop pass records only its own die.
    struct Recorder : juce::AudioProcessorListener
    {
        explicit Recorder (VindraProcessor& p) : proc (p) { proc.addListener (this); }
        ~Recorder() override { proc.removeListener (this); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Parameters without an id are skipped.
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[index]))
                paramIds.insert (withId->paramID.toStdString());
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        VindraProcessor& proc;
        std::set<std::string> paramIds;
    };

    // Same order as diceButtons, checked card by card in CardsDiceAndSubtitles.
    const char* const prefixes[] = { "ch_", "dl_", "rv_" };
    const char* const titles[] = { "CHORUS", "DELAY", "REVERB" };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (prefixes[i]);
        auto& die = *view->diceButtons[i].second;
        EXPECT_EQ (die.getTooltip(), "Slumpa " + juce::String (titles[i]) + utf8 (" inom gränser som låter bra. ÅNGRA tar tillbaka."));

        Recorder rec (*proc);
        // The handler is called directly rather than through triggerClick, so nothing is queued
        // and the recorder's set is read right after.
        die.onClick();
        // A non-empty set proves the die changed something; rfind at 0 is a starts-with test on
        // each recorded id.
        EXPECT_FALSE (rec.paramIds.empty());
        for (const auto& id : rec.paramIds)
            EXPECT_EQ (id.rfind (prefixes[i], 0), 0u) << id;
    }
}

TEST_F (FxPageTest, HelpTextInBothLanguages)
{
    EXPECT_EQ (FxPage::helpText(), utf8 (helpSwedish));
    const auto swedish = paintHelp();

    // Switches helpText to English for the second paint.
    sprak::lage() = true;
    EXPECT_EQ (FxPage::helpText(), utf8 (helpEnglish));
    const auto english = paintHelp();

    // The text is drawn in the help area only, and differently in each language.
    const auto inHelp = [] (int x, int y) { return x >= 12 && x < 1078 && y >= 176 && y < 476; };
    int drawn = 0, outside = 0, differing = 0;
    for (int y = 0; y < 516; ++y)
        for (int x = 0; x < 1090; ++x)
        {
            // Ink is counted on the Swedish image only; the English image enters only through the
            // pixel difference.
            const bool ink = swedish.getPixelAt (x, y) != PelkColours::ground;
            (inHelp (x, y) ? drawn : outside) += ink ? 1 : 0;
            differing += swedish.getPixelAt (x, y) != english.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (drawn, 2000);
    EXPECT_EQ (outside, 0);
    // Over 1000 differing pixels shows the two texts are laid out differently, not merely
    // recoloured.
    EXPECT_GT (differing, 1000);
}

TEST_F (FxPageTest, NoHelpTextBeforeTheFirstLayout)
{
    // A page never given bounds has never laid out, so its help area is still empty.
    FxPage fresh (*proc);
    EXPECT_TRUE (fresh.helpArea.isEmpty());
    juce::Image image (juce::Image::RGB, 1090, 516, true);
    {
        juce::Graphics g (image);
        g.fillAll (PelkColours::ground);
        fresh.paint (g);
    }
    // Every third pixel in each direction, about a ninth of the image; ASSERT stops at the first
    // painted pixel found.
    for (int y = 0; y < 516; y += 3)
        for (int x = 0; x < 1090; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y), PelkColours::ground) << x << ", " << y;

    // Once laid out, the help area spans the full width from y 176 to 476, 40 pixels short of the
    // page's bottom at 516.
    EXPECT_EQ (view->helpArea, juce::Rectangle<int> (0, 176, 1090, 300));
}
} // namespace
