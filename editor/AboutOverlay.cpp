#include "editor/AboutOverlay.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"

AboutOverlay::AboutOverlay (const juce::String& t, const juce::String& s) : title (t), subtitle (s) {}

void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (PelkColours::ground.withAlpha (0.9f));

    const juce::Rectangle<float> card ((float) ((getWidth() - 680) / 2), (float) ((getHeight() - 520) / 2), 680.0f, 520.0f);
    g.setColour (PelkColours::panel);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (PelkColours::sodium);
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.2f);

    g.setColour (PelkColours::muted);
    g.setFont (PelkFonts::regular (10.5f));
    g.drawText (title + juce::String::fromUTF8 ("  ·  ") + subtitle,
                card.toNearestInt().withTrimmedLeft (44).withTrimmedTop (480).withHeight (18),
                juce::Justification::centredLeft, true);
}
