#include "editor/Controls.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

void label (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
            juce::Colour colour, float size, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (PelkFonts::bold (size));
    g.drawText (sprak::tr (text), area, justification, false);
}

//==============================================================================
Card::Card (const juce::String& t, const juce::String& s) : title (t), subtitle (s)
{
    // Clicks go through the card to whatever lies behind it, but its children still get theirs.
    setInterceptsMouseClicks (false, true);
}

void Card::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.setColour (PelkColours::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    g.setColour (PelkColours::line);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, w - 1), (float) std::max (0, h - 1), 6.0f, 1.0f);

    if (title.isEmpty())
        return;

    const juce::Rectangle<int> row (12, 8, std::max (0, w - 24), std::min (16, std::max (0, h - 16)));
    g.setColour (PelkColours::text);
    g.setFont (PelkFonts::bold (13.0f));
    g.drawText (sprak::tr (title), row, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setColour (PelkColours::muted);
        g.setFont (PelkFonts::regular (10.0f));
        g.drawText (sprak::tr (subtitle), row, juce::Justification::centredRight, true);
    }
}

//==============================================================================
Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // The value text under the dial follows every change, whoever makes it.
    slider.onValueChange = [this] { repaint(); };
    slider.setDoubleClickReturnValue (false, 0.0);
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& newCaption)
{
    attachment.reset();
    caption = newCaption;

    if (auto* param = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));
    }
    else
    {
        slider.setDoubleClickReturnValue (false, 0.0);
    }

    repaint();
}

void Knob::resized()
{
    slider.setBounds (0, 0, getWidth(), std::max (0, getHeight() - stripHeight));
}

void Knob::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int strip = std::min (stripHeight, getHeight());
    const int stripTop = getHeight() - strip;
    const int captionRow = std::min (captionHeight, strip);

    g.setColour (PelkColours::muted);
    g.setFont (PelkFonts::regular (9.5f));
    g.drawText (sprak::tr (caption), juce::Rectangle<int> (0, stripTop, w, captionRow), juce::Justification::centred, true);

    g.setColour (PelkColours::text);
    g.setFont (PelkFonts::bold (11.0f));
    g.drawText (slider.getTextFromValue (slider.getValue()),
                juce::Rectangle<int> (0, stripTop + captionRow, w, strip - captionRow), juce::Justification::centred, true);
}

//==============================================================================
MacroKnob::MacroKnob (VindraProcessor& p, int macroIndex) : proc (p), index (macroIndex)
{
    addAndMakeVisible (knob);
}

void MacroKnob::resized()
{
    knob.setBounds (getLocalBounds());
}

//==============================================================================
ParamCombo::ParamCombo() : juce::ComboBox (juce::String()) {}

ParamCombo::~ParamCombo() = default;

void ParamCombo::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();
    clear (juce::dontSendNotification);

    auto* param = state.getParameter (parameterId);
    if (param == nullptr)
        return;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        addItemList (choice->choices, 1);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId, *this);
}

//==============================================================================
ParamToggle::ParamToggle (const juce::String& buttonText) : juce::TextButton (buttonText)
{
    setClickingTogglesState (true);
}

ParamToggle::~ParamToggle() = default;
