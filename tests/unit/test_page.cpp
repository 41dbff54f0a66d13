/*
 * Tests the editor's Page against a real processor. Page builds knobs, combo boxes and toggles
 * bound to parameter ids, cards that sit behind the other children, and dice buttons placed in a
 * card's corner that randomise a section. Most tests check the binding in both directions: a value
 * set on the processor side must reach the control, and an edit on the control must reach the
 * parameter. An id the tree doesn't know leaves the control unbound, but it still works on its
 * own.
 */
#include "core/VindraProcessor.h"
#include "editor/Page.h"
#include "editor/PelkColours.h"

#include "test_editor_support.h"
#include "test_param_support.h"

namespace
{
using editortest::utf8;
using paramtest::plainValue;
using paramtest::setPlain;

// proc is declared before page so it is constructed first; members are initialised in declaration
// order, and page takes proc by reference.
class PageKit : public editortest::TempHome
{
protected:
    VindraProcessor proc;
    Page page { proc };
};

TEST_F (PageKit, KnobSplitsIntoDialAndCaptionStrip)
{
    // The slider keeps the full width and gets the height minus a 26-pixel caption strip: 62 → 36,
    // 66 → 40, 72 → 46. At 20 the height is clamped to 0, not made negative.
    struct Case { int w, h; juce::Rectangle<int> slider; };
    const Case cases[] = {
        { 58, 62, { 0, 0, 58, 36 } },
        { 58, 66, { 0, 0, 58, 40 } },
        { 70, 72, { 0, 0, 70, 46 } },
        { 40, 20, { 0, 0, 40, 0 } },   // lower than the strip: no dial at all
    };
    for (const auto& c : cases)
    {
        // The knob is built directly, not through the page, so the split depends only on its size.
        Knob knob;
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.slider.getBounds(), c.slider) << c.w << " x " << c.h;
    }
}

TEST_F (PageKit, KnobBindsToItsParameterAndResetsToItsDefault)
{
    auto* knob = page.knob ("driv", "DRIV", PelkColours::cold, {});
    auto* param = proc.apvts.getParameter ("driv");

    EXPECT_EQ (knob->caption, "DRIV");
    // The arc runs from 1.25π to 2.75π, a 270° sweep. stopAtEnd keeps a drag past either end from
    // wrapping round.
    EXPECT_EQ (knob->slider.getRotaryParameters().startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
    EXPECT_EQ (knob->slider.getRotaryParameters().endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
    EXPECT_TRUE (knob->slider.getRotaryParameters().stopAtEnd);
    EXPECT_EQ (knob->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), PelkColours::cold);
    EXPECT_TRUE (knob->slider.getTooltip().isEmpty());
    EXPECT_EQ (knob->getParentComponent(), &page);

    EXPECT_TRUE (knob->slider.isDoubleClickReturnEnabled());
    // The slider works in plain units, so its double-click value is the parameter's normalised
    // default converted to plain units.
    EXPECT_FLOAT_EQ ((float) knob->slider.getDoubleClickReturnValue(), param->convertFrom0to1 (param->getDefaultValue()));

    // The host moves the parameter: the knob and its value text follow without any mouse action.
    setPlain (proc, "driv", 0.8f);
    EXPECT_NEAR (knob->slider.getValue(), 0.8, 1e-5);
    // The value text comes from the parameter, so the knob shows the same text the host does.
    EXPECT_EQ (knob->slider.getTextFromValue (knob->slider.getValue()), param->getCurrentValueAsText());

    // A user edit reaches the parameter.
    knob->slider.setValue (0.25, juce::sendNotificationSync);
    // The slider value 0.25 is a plain value, and the parameter reads back the same 0.25.
    EXPECT_NEAR (plainValue (proc, "driv"), 0.25f, 1e-5f);
}

TEST_F (PageKit, KnobRebindsAndAnUnknownIdLeavesItUnbound)
{
    auto* knob = page.knob ("makro1", "MAKRO 1", PelkColours::sodium, "tip");
    EXPECT_EQ (knob->slider.getTooltip(), "tip");
    ASSERT_NE (knob->attachment, nullptr);

    // Rebinding replaces the caption and the attachment. makro1 stays at 0, which shows the old
    // attachment no longer writes.
    knob->attach (proc.apvts, "makro2", "RUM");
    EXPECT_EQ (knob->caption, "RUM");
    knob->slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (proc, "makro2"), 0.5f, 1e-5f);
    EXPECT_NEAR (plainValue (proc, "makro1"), 0.0f, 1e-6f);

    // With an unknown id the attachment is dropped and double-click return is switched off. The
    // slider still moves, but makro2 keeps its 0.5.
    knob->attach (proc.apvts, "finns_inte", "X");
    EXPECT_EQ (knob->attachment, nullptr);
    EXPECT_FALSE (knob->slider.isDoubleClickReturnEnabled());
    knob->slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (proc, "makro2"), 0.5f, 1e-5f);
}

TEST_F (PageKit, ComboListsTheChoicesAndWritesTheChosenOne)
{
    // The cast gives access to the choice list; the ASSERT stops the test if driv_typ is not a
    // choice parameter.
    auto* param = dynamic_cast<juce::AudioParameterChoice*> (proc.apvts.getParameter ("driv_typ"));
    ASSERT_NE (param, nullptr);

    auto* box = page.combo ("driv_typ", {});
    ASSERT_EQ (box->getNumItems(), param->choices.size());
    for (int i = 0; i < box->getNumItems(); ++i)
    {
        // JUCE combo item ids must be non-zero, so each id is index + 1. Selecting id 3 therefore
        // writes index 2.
        EXPECT_EQ (box->getItemId (i), i + 1);
        EXPECT_EQ (box->getItemText (i), param->choices[i]);
    }
    EXPECT_EQ (box->getSelectedId(), param->getIndex() + 1);

    box->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (param->getIndex(), 2);

    auto* unbound = page.combo ("finns_inte", "tip");
    EXPECT_EQ (unbound->getNumItems(), 0);
    EXPECT_EQ (unbound->attachment, nullptr);
    EXPECT_EQ (unbound->getTooltip(), "tip");
}

TEST_F (PageKit, ToggleWritesOnAndOff)
{
    auto* toggle = page.toggle ("e3_loop", "LOOP", {});
    EXPECT_EQ (toggle->getButtonText(), "LOOP");
    EXPECT_FALSE (toggle->getToggleState());

    // triggerClick acts asynchronously, so the message pump must run before the state can be
    // checked.
    toggle->triggerClick();
    editortest::pumpMessages();
    EXPECT_TRUE (toggle->getToggleState());
    // For a bool parameter, a normalised value of 0.5 or more reads as on.
    EXPECT_GE (proc.apvts.getParameter ("e3_loop")->getValue(), 0.5f);

    setPlain (proc, "e3_loop", 0.0f);
    EXPECT_FALSE (toggle->getToggleState());

    auto* unbound = page.toggle ("finns_inte", "X", {});
    unbound->triggerClick();
    editortest::pumpMessages();
    EXPECT_TRUE (unbound->getToggleState());   // switches only itself
}

TEST_F (PageKit, CardsGoBehindEverythingAndDiceSitInTheirCornerInFront)
{
    // One knob is made before the cards and one after them. This shows that stacking order does
    // not follow creation order.
    auto* k = page.knob ("driv", "DRIV", PelkColours::cold, {});
    auto* first = page.card ("KAMMARE A", "undertitel");
    auto* second = page.card ("KAMMARE B", "kvar");
    page.dice (*first, "a", PelkColours::cold);
    auto* later = page.knob ("brus", "BRUS", PelkColours::cold, {});

    // Cards at the back, a later card behind the earlier one.
    EXPECT_EQ (page.getIndexOfChildComponent (second), 0);
    EXPECT_EQ (page.getIndexOfChildComponent (first), 1);
    EXPECT_GT (page.getIndexOfChildComponent (k), page.getIndexOfChildComponent (first));

    // Both flags start opposite to the expected result, so the checks prove
    // getInterceptsMouseClicks wrote both of them.
    bool self = true, children = false;
    first->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    // The die clears its card's subtitle and carries the card's name in its tooltip.
    ASSERT_EQ (page.diceButtons.size(), 1u);
    // Each diceButtons entry pairs a card with its die.
    auto& die = *page.diceButtons[0].second;
    EXPECT_EQ (page.diceButtons[0].first, first);
    EXPECT_TRUE (first->subtitle.isEmpty());
    EXPECT_EQ (second->subtitle, "kvar");
    EXPECT_EQ (die.getName(), "slump");
    EXPECT_EQ (die.colour, PelkColours::cold);
    // The tooltip contains non-ASCII letters, so it is built through utf8.
    EXPECT_EQ (die.getTooltip(), utf8 ("Slumpa KAMMARE A inom gränser som låter bra. ÅNGRA tar tillbaka."));

    // The card spans x 10 to 310 and y 20 to 220. The 22-pixel die lands at (278, 26): its right
    // edge at 300 is 10 pixels inside the card, and its top is 6 pixels below the card's top.
    first->setBounds (10, 20, 300, 200);
    page.placeDice();
    EXPECT_EQ (die.getBounds(), juce::Rectangle<int> (278, 26, 22, 22));
    EXPECT_EQ (first->getRight() - die.getRight(), 10);
    // After placeDice the die is in front even of the knob created after it.
    EXPECT_GT (page.getIndexOfChildComponent (&die), page.getIndexOfChildComponent (later));
}

TEST_F (PageKit, DiceClickRandomisesItsSection)
{
    auto* c = page.card ("DRIV", {});
    page.dice (*c, "driv", PelkColours::concrete);
    // There is nothing to undo beforehand, so canUndo afterwards can only come from the click.
    ASSERT_FALSE (proc.canUndo());

    page.diceButtons[0].second->triggerClick();
    editortest::pumpMessages();
    EXPECT_TRUE (proc.canUndo()) << "the section was randomised as one undoable step";
}

TEST_F (PageKit, DiceTooltipIsTranslatedInEnglish)
{
    // Both sprak flags are set before the die is made. The expected text joins translated pieces
    // with an English tail, so the tooltip must be built after the flags change.
    sprak::laddat() = true;
    sprak::lage() = true;
    auto* c = page.card ("KAMMARE A", {});
    page.dice (*c, "a", PelkColours::sodium);
    EXPECT_EQ (page.diceButtons[0].second->getTooltip(),
               sprak::tr ("Slumpa ") + sprak::tr ("KAMMARE A") + " within limits that sound good. UNDO takes it back.");
}
} // namespace
