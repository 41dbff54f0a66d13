/*
 * Implements the page builders. Each makes a control, binds it to its parameter in the processor's
 * apvts, adds it to the page and stores the owning pointer in the matching vector. The raw pointer
 * each returns stays valid as long as the page. Dice are paired with their card so placeDice() can
 * follow the card's bounds after each layout.
 */
#include "editor/Page.h"

#include "core/VindraProcessor.h"
#include "editor/lang/Sprak.h"

Page::Page (VindraProcessor& p) : proc (p) {}

Page::~Page() = default;

Card* Page::card (const juce::String& title, const juce::String& subtitle)
{
    auto c = std::make_unique<Card> (title, subtitle);
    // The card is made visible before insertion, because addChildComponent does not change
    // visibility.
    c->setVisible (true);
    // Cards lie behind every control; a later card goes behind the earlier ones.
    addChildComponent (*c, 0);
    cards.push_back (std::move (c));
    return cards.back().get();
}

Knob* Page::knob (const juce::String& parameterId, const juce::String& caption, juce::Colour colour, const juce::String& tooltip)
{
    auto k = std::make_unique<Knob>();
    k->attach (proc.apvts, parameterId, caption);
    k->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    if (tooltip.isNotEmpty())
        k->slider.setTooltip (tooltip);
    addAndMakeVisible (*k);
    knobs.push_back (std::move (k));
    return knobs.back().get();
}

ParamCombo* Page::combo (const juce::String& parameterId, const juce::String& tooltip)
{
    auto c = std::make_unique<ParamCombo>();
    c->attach (proc.apvts, parameterId);
    if (tooltip.isNotEmpty())
        c->setTooltip (tooltip);
    addAndMakeVisible (*c);
    combos.push_back (std::move (c));
    return combos.back().get();
}

ParamToggle* Page::toggle (const juce::String& parameterId, const juce::String& text, const juce::String& tooltip)
{
    auto t = std::make_unique<ParamToggle> (text);
    // With no such parameter, the toggle is still shown but left unbound.
    if (proc.apvts.getParameter (parameterId) != nullptr)
        t->attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (proc.apvts, parameterId, *t);
    if (tooltip.isNotEmpty())
        t->setTooltip (tooltip);
    addAndMakeVisible (*t);
    toggles.push_back (std::move (t));
    return toggles.back().get();
}

void Page::dice (Card& c, const char* sectionKey, juce::Colour colour)
{
    // The card title is translated on its own and joined between two translated fragments.
    const auto tip = sprak::tr ("Slumpa ") + sprak::tr (c.title)
                   + sprak::tr (juce::String::fromUTF8 (" inom gränser som låter bra. ÅNGRA tar tillbaka."));

    auto button = std::make_unique<DiceButton>();
    button->setName ("slump");
    button->setTooltip (tip);
    button->colour = colour;
    button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // sectionKey is kept as a raw pointer and turned into a String only when the die is clicked.
    button->onClick = [this, sectionKey] { proc.randomise (juce::String (sectionKey)); };

    // A card with a die never shows a subtitle.
    c.subtitle.clear();

    addAndMakeVisible (*button);
    diceButtons.emplace_back (&c, std::move (button));
}

void Page::placeDice()
{
    for (auto& [c, button] : diceButtons)
    {
        // For a card spanning 0 to 266, the die spans 234 to 256 across and 6 to 28 down.
        button->setBounds (c->getX() + c->getWidth() - 32, c->getY() + 6, 22, 22);
        // Passing false raises the die without taking keyboard focus.
        button->toFront (false);
    }
}
