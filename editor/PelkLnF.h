#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look-and-feel: the palette in the framework's colour table plus the shapes of
// buttons, combo boxes and knobs. Everything else is LookAndFeel_V4 as it comes.
class PelkLnF : public juce::LookAndFeel_V4
{
public:
    PelkLnF();
    ~PelkLnF() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The knob's dial geometry, shared by the drawing and by anything that must hit the same pixels.
    struct Dial
    {
        juce::Rectangle<float> square;
        float trackWidth = 0.0f;
        float radius = 0.0f;
        float bodyDiameter = 0.0f;
        juce::Point<float> centre;
    };
    static Dial dialFor (juce::Rectangle<float> sliderArea);
};
