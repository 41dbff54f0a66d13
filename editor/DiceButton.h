#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PelkColours.h"

// The small die in a card's corner. Each click rolls a new face before the click handler runs;
// the face is decoration only.
class DiceButton : public juce::Button
{
public:
    DiceButton();
    ~DiceButton() override = default;

    juce::Colour colour = PelkColours::sodium;
    int face = 5;

    // Pip centres as fractions of the die's side, in drawing order.
    static juce::Array<juce::Point<float>> pipsFor (int face);

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
