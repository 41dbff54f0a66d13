#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The about card over the dimmed panel; any mouse-down closes it.
// Placeholder drawing: the full card lands with its own change; the interface is final.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay (const juce::String& title, const juce::String& subtitle);
    ~AboutOverlay() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::String title;
    const juce::String subtitle;
};
