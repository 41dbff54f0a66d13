#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextFit.h"

class VindraProcessor;

// Draws one line of text, translated, in a bold font of the given size, narrowed to fit; no ellipsis.
void label (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
            juce::Colour colour, float size, juce::Justification justification,
            textfit::Kind kind = textfit::Kind::fixed);

// The titled background of one section of a page. Controls are placed over it, not inside it.
class Card : public juce::Component
{
public:
    Card (const juce::String& title, const juce::String& subtitle);
    ~Card() override = default;

    void paint (juce::Graphics&) override;

    juce::String title;     // Swedish source texts, translated when drawn
    juce::String subtitle;
};

// A rotary dial with its caption and value text underneath, bound to one parameter.
class Knob : public juce::Component
{
public:
    Knob();
    ~Knob() override;

    // Binds (or re-binds) the knob; an id that names no parameter leaves it unbound.
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int stripHeight = 26;
    static constexpr int captionHeight = 12;

    juce::Slider slider;
    juce::String caption;
    // Declared after the slider so it always goes first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// One knob of the content panel's macro row; its owner binds and captions it.
class MacroKnob : public juce::Component
{
public:
    MacroKnob (VindraProcessor& p, int macroIndex);
    ~MacroKnob() override = default;

    void resized() override;

    VindraProcessor& proc;
    const int index;
    Knob knob;
};

// A combo box listing the choices of one choice parameter.
class ParamCombo : public juce::ComboBox
{
public:
    ParamCombo();
    ~ParamCombo() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

// A text button switching one on/off parameter.
class ParamToggle : public juce::TextButton
{
public:
    explicit ParamToggle (const juce::String& buttonText);
    ~ParamToggle() override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};
