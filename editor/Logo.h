#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The product mark: eight blades turned by the panel's timer, the name and the maker's line.
class Logo : public juce::Component
{
public:
    Logo() = default;
    ~Logo() override = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    float phase = 0.0f;   // blade rotation in radians
};
