/*
 * Draws a card's die as a rounded square with the pips of its current face, and rolls a random
 * face on each click. pipsFor supplies the pip layout as fractions of the die's side, and
 * paintButton scales that layout to the die.
 */
#include "editor/DiceButton.h"

#include <algorithm>

DiceButton::DiceButton() : juce::Button ("slump") {}

void DiceButton::clicked()
{
    // nextInt (6) gives 0 to 5, so the face lands in 1 to 6.
    face = 1 + juce::Random::getSystemRandom().nextInt (6);
}

juce::Array<juce::Point<float>> DiceButton::pipsFor (int f)
{
    juce::Array<juce::Point<float>> pips;
    // Odd faces get the centre pip, and each further pair adds two opposite pips. Face 5 is
    // therefore the centre plus all four corners, and face 6 adds the two middle sides to the
    // corners, with no centre pip.
    if (f % 2 != 0)
        pips.add ({ 0.5f, 0.5f });
    if (f >= 2)
        pips.addArray ({ juce::Point<float> { 0.27f, 0.27f }, { 0.73f, 0.73f } });
    if (f >= 4)
        pips.addArray ({ juce::Point<float> { 0.73f, 0.27f }, { 0.27f, 0.73f } });
    if (f == 6)
        pips.addArray ({ juce::Point<float> { 0.27f, 0.5f }, { 0.73f, 0.5f } });
    return pips;
}

void DiceButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    // The die is the largest square centred in the button, 1 unit in from each edge.
    const float s = std::min (area.getWidth(), area.getHeight());
    const auto die = area.withSizeKeepingCentre (s, s);

    // Pressed wins over mouse-over.
    const auto fill    = down ? colour : highlighted ? colour.withAlpha (0.35f) : PelkColours::raised;
    const auto outline = (down || highlighted) ? colour : PelkColours::line2;
    const auto pip     = down ? PelkColours::ground : highlighted ? PelkColours::text : colour;

    const float corner = 0.22f * s;
    g.setColour (fill);
    g.fillRoundedRectangle (die, corner);

    g.setColour (outline);
    g.drawRoundedRectangle (die.reduced (0.5f), corner, 1.0f);

    const float diameter = 0.17f * s;
    g.setColour (pip);
    for (auto p : pipsFor (face))
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter)
                           .withCentre ({ die.getX() + p.x * s, die.getY() + p.y * s }));
}
