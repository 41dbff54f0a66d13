/*
 * Draws the turning product mark and forwards clicks to onClick. The panel's timer calls advance()
 * to move the blade phase. paint() reads that phase to rotate eight blades about a hub at (24,
 * half the height), then draws the name and the line beneath it.
 */
#include "editor/Logo.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"
#include "editor/lang/Sprak.h"

#include <cmath>

void Logo::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Logo::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void Logo::advance (float meterLevel)
{
    constexpr float fullTurn = juce::MathConstants<float>::twoPi;
    // At level 0 the blades still creep at 0.02 rad per tick, about 314 ticks a turn; level 1
    // gives 0.27 rad per tick.
    phase += meterLevel * 0.25f + 0.02f;
    if (phase >= fullTurn || phase < 0.0f)
    {
        phase = std::fmod (phase, fullTurn);
        if (phase < 0.0f)
            phase += fullTurn;
        if (phase >= fullTurn)   // fmod's result can round up to a full turn
            phase = 0.0f;
    }
}

void Logo::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float cy = (float) (h / 2);

    for (int i = 0; i < 8; ++i)
    {
        juce::Path blade;
        // Blade 0 is a ring sector from 0 to 0.55 rad around (24, cy), with an inner radius 0.35
        // of the 18-unit outer one. Each copy in the loop turns it a further eighth of a turn.
        blade.addPieSegment (6.0f, cy - 18.0f, 36.0f, 36.0f, 0.0f, 0.55f, 0.35f);
        g.setColour ((i % 2) == 0 ? PelkColours::sodiumDk : PelkColours::sodium);
        const float angle = (float) i * juce::MathConstants<float>::twoPi * 0.125f + phase;
        g.fillPath (blade, juce::AffineTransform::rotation (angle, 24.0f, cy));
    }

    g.setColour (PelkColours::ground);
    g.fillEllipse (19.0f, cy - 5.0f, 10.0f, 10.0f);

    g.setColour (PelkColours::sodium);
    textfit::draw (g, sprak::tr ("VINDRA"), juce::Rectangle<int> (50, 0, std::max (0, w - 50), std::min (h, 38)),
                   PelkFonts::bold (34.0f, 0.85f), juce::Justification::centredLeft);

    textfit::draw (g, sprak::tr (juce::String::fromUTF8 ("QUELLSAL · Zelmora AUDIO")),
                   juce::Rectangle<int> (52, 38, std::max (0, w - 52), std::min (12, std::max (0, h - 38))),
                   PelkFonts::bold (9.0f), juce::Justification::centredLeft);
}
