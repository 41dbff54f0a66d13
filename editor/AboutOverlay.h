#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about card over the dimmed panel: the family name, the maker, a headline, the short story
// and a footer with the product name and version. Any mouse-down on it closes it.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay (const juce::String& title, const juce::String& subtitle);
    ~AboutOverlay() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The story as drawn: five runs, the two highlighted words in bold amber.
    static juce::AttributedString story();

    static constexpr int cardWidth = 680, cardHeight = 520, textInset = 44, textWidth = 592;

    const juce::String title;
    const juce::String subtitle;
};
