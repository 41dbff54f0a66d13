/*
 * Provides the editor's basic widgets: a translated single-line label, a titled card background, a
 * rotary knob with caption and value text, a macro-row wrapper around a knob, and combo and toggle
 * controls. Each control can bind to a parameter through an attachment. The attachment is created
 * in attach() and reset before any rebinding, so only one attachment owns the widget at a time.
 * Text goes through sprak::tr and textfit::draw, so captions are translated and narrowed to their
 * box.
 */
#include "editor/Controls.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"
#include "editor/lang/Sprak.h"

// The source text is translated here, so callers pass the Swedish source string.
void label (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
            juce::Colour colour, float size, juce::Justification justification, textfit::Kind kind)
{
    g.setColour (colour);
    textfit::draw (g, sprak::tr (text), area, PelkFonts::bold (size), justification, kind, false);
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
    // The half-pixel offset keeps the 1 px border sharp. The clamps stop a zero-sized card from
    // giving negative sizes.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) std::max (0, w - 1), (float) std::max (0, h - 1), 6.0f, 1.0f);

    // An untitled card is only its background and border.
    if (title.isEmpty())
        return;

    // Title and subtitle share one row 12 px in from each side, at most 16 px tall. On a card 20
    // px high the row shrinks to 4 px.
    const juce::Rectangle<int> row (12, 8, std::max (0, w - 24), std::min (16, std::max (0, h - 16)));
    g.setColour (PelkColours::text);
    textfit::draw (g, sprak::tr (title), row, PelkFonts::bold (13.0f), juce::Justification::centredLeft);

    if (subtitle.isNotEmpty())
    {
        g.setColour (PelkColours::muted);
        textfit::draw (g, sprak::tr (subtitle), row, PelkFonts::regular (10.0f), juce::Justification::centredRight);
    }
}

//==============================================================================
Knob::Knob()
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // From 1.25π to 2.75π is a 270° sweep with its gap at the bottom. Setting stopAtEnd keeps
    // dragging from wrapping around.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // The value text under the dial follows every change, whoever makes it.
    slider.onValueChange = [this] { repaint(); };
    // Double-click reset stays off until attach() finds a parameter to reset to.
    slider.setDoubleClickReturnValue (false, 0.0);
    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& newCaption)
{
    // The old attachment is released before a new one is made, so two attachments never drive the
    // slider.
    attachment.reset();
    caption = newCaption;

    if (auto* param = state.getParameter (parameterId))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);
        // The default is stored normalised, so it is converted to the slider's plain range.
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));
    }
    else
    {
        // Rebinding to an unknown id also removes a reset value left from an earlier parameter.
        slider.setDoubleClickReturnValue (false, 0.0);
    }

    repaint();
}

void Knob::resized()
{
    // The slider takes everything above the 26 px text strip.
    slider.setBounds (0, 0, getWidth(), std::max (0, getHeight() - stripHeight));
}

void Knob::paint (juce::Graphics& g)
{
    const int w = getWidth();
    // With a height of 80 the strip starts at 54: caption 54-66, value 66-80. With a height of 20
    // the strip is the whole knob: 12 px caption, 8 px value.
    const int strip = std::min (stripHeight, getHeight());
    const int stripTop = getHeight() - strip;
    const int captionRow = std::min (captionHeight, strip);

    g.setColour (PelkColours::muted);
    textfit::draw (g, sprak::tr (caption), juce::Rectangle<int> (0, stripTop, w, captionRow), PelkFonts::regular (9.5f),
                   juce::Justification::centred);

    g.setColour (PelkColours::text);
    // Once attached, the slider's text function comes from the parameter, so the value shows in
    // its units.
    textfit::draw (g, slider.getTextFromValue (slider.getValue()), juce::Rectangle<int> (0, stripTop + captionRow, w, strip - captionRow),
                   PelkFonts::bold (11.0f), juce::Justification::centred, textfit::Kind::value);
}

//==============================================================================
MacroKnob::MacroKnob (VindraProcessor& p, int macroIndex) : proc (p), index (macroIndex)
{
    addAndMakeVisible (knob);
}

void MacroKnob::resized()
{
    // The wrapped knob fills the whole macro slot.
    knob.setBounds (getLocalBounds());
}

//==============================================================================
ParamCombo::ParamCombo() : juce::ComboBox (juce::String()) {}

ParamCombo::~ParamCombo() = default;

void ParamCombo::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();
    // Items are cleared silently so that rebinding fires no change callback.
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
    // Each click flips the state, which the attachment writes to the parameter.
    setClickingTogglesState (true);
}

ParamToggle::~ParamToggle() = default;
