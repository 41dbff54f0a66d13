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

    // One tick of the panel's timer: turns the blades by level * 0.25 + 0.02 radians. The phase
    // is kept within one full turn, so the step never drowns in a growing float and the blades
    // keep turning however long the editor stays open.
    void advance (float meterLevel);

    std::function<void()> onClick;
    float phase = 0.0f;   // blade rotation in radians, 0 <= phase < 2 pi
};
