/*
 * Gives the stock JUCE widgets the editor's look: the constructor fills the colour table from
 * PelkColours, and the overrides redraw buttons, labels, combo boxes and rotary knobs. Text in
 * buttons and labels goes through textfit::draw instead of the framework's own text drawing.
 * Rotary knobs get their geometry from dialFor, which turns a slider area into a square, a track
 * radius and a body size.
 */
#include "editor/PelkLnF.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/TextFit.h"

#include <algorithm>

namespace
{
constexpr float cornerRadius = 4.0f;
const juce::Colour pointerColour { 0xfff2efe8 };

// The rectangle sits half a unit in from every edge, so a 1-unit outline stroked on it stays
// inside the component.
juce::Rectangle<float> insetHalf (int width, int height)
{
    return juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (0.5f);
}
} // namespace

PelkLnF::PelkLnF()
{
    // Only the colour ids set here are themed; widgets that read other ids keep the framework's
    // defaults.
    setColour (juce::ResizableWindow::backgroundColourId, PelkColours::ground);
    setColour (juce::TextButton::buttonColourId, PelkColours::raised);
    setColour (juce::TextButton::buttonOnColourId, PelkColours::sodium);
    setColour (juce::TextButton::textColourOffId, PelkColours::text);
    setColour (juce::TextButton::textColourOnId, PelkColours::ground);
    setColour (juce::ComboBox::backgroundColourId, PelkColours::raised);
    setColour (juce::ComboBox::textColourId, PelkColours::text);
    setColour (juce::ComboBox::outlineColourId, PelkColours::line2);
    setColour (juce::ComboBox::arrowColourId, PelkColours::sodium);
    setColour (juce::PopupMenu::backgroundColourId, PelkColours::panel);
    setColour (juce::PopupMenu::textColourId, PelkColours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, PelkColours::sodium);
    setColour (juce::PopupMenu::highlightedTextColourId, PelkColours::ground);
    setColour (juce::PopupMenu::headerTextColourId, PelkColours::muted);
    setColour (juce::Slider::rotarySliderFillColourId, PelkColours::sodium);
    setColour (juce::Slider::textBoxTextColourId, PelkColours::text);
    setColour (juce::Slider::textBoxBackgroundColourId, PelkColours::raised);
    setColour (juce::Slider::textBoxOutlineColourId, PelkColours::line2);
    setColour (juce::Label::textColourId, PelkColours::text);
    setColour (juce::ListBox::backgroundColourId, PelkColours::panel);
    setColour (juce::ScrollBar::thumbColourId, PelkColours::line2);
    setColour (juce::ToggleButton::textColourId, PelkColours::text);
    setColour (juce::ToggleButton::tickColourId, PelkColours::sodium);
}

void PelkLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto area = insetHalf (button.getWidth(), button.getHeight());
    const bool on = button.getToggleState();

    // Looked up on the button, so a button's own on colour wins over the table.
    const auto base = on ? button.findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    const auto fill = shouldDrawButtonAsDown          ? base.brighter (0.15f)
                    : shouldDrawButtonAsHighlighted   ? base.brighter (0.06f)
                                                      : base;

    g.setColour (fill);
    g.fillRoundedRectangle (area, cornerRadius);

    // An on button's outline matches its fill, so it shows no separate edge; an off button gets a
    // 60% sodium edge while hovered or pressed.
    const auto outline = on ? fill
                       : (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown) ? PelkColours::sodium.withAlpha (0.6f)
                                                                                   : PelkColours::line2;
    g.setColour (outline);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);
}

juce::Font PelkLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is half the button's height, capped at 13: a 22-high button gets 11, and anything
    // 26 or taller gets 13.
    return PelkFonts::bold (std::min (13.0f, (float) buttonHeight * 0.5f));
}

// One line, narrowed before it is shortened: the framework's version wraps a long caption onto a
// second line that does not fit the button's height.
void PelkLnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The framework's indents: the rounded ends and a little air, no more than 0.6 of a letter.
    const int yIndent = std::min (4, button.proportionOfHeight (0.3f));
    const int cornerSize = std::min (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;
    // A button too narrow for both indents draws no text at all.
    if (textWidth > 0)
        textfit::draw (g, button.getButtonText(), juce::Rectangle<int> (leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2),
                       font, juce::Justification::centred);
}

void PelkLnF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While the label is being edited, its text editor shows the text, so only the background and
    // outline are drawn here.
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        textfit::draw (g, label.getText(), area, getLabelFont (label), label.getJustificationType(),
                       textfit::kindOf (label));
    }

    // The outline comes from the label's own colour id and is drawn in every state, dimmed like
    // the text when the label is disabled.
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

juce::Font PelkLnF::getPopupMenuFont()
{
    return PelkFonts::regular (14.0f);
}

// Draws only the box and its arrow; the chosen text belongs to the box's label, which
// positionComboBoxText places.
void PelkLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto area = insetHalf (width, height);

    g.setColour (PelkColours::raised);
    g.fillRoundedRectangle (area, cornerRadius);

    // The box's own text editor counts: hasKeyboardFocus (true) includes children.
    g.setColour (box.hasKeyboardFocus (true) ? PelkColours::sodium : PelkColours::line2);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);

    // The arrow is a downward triangle, 8 wide and 5 tall, centred 14 in from the right edge.
    const float cx = (float) width - 14.0f;
    const float cy = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (PelkColours::sodium);
    g.fillPath (arrow);
}

juce::Font PelkLnF::getComboBoxFont (juce::ComboBox&)
{
    return PelkFonts::bold (13.0f);
}

void PelkLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label stops 18 before the right edge, where the arrow sits: a 112-wide box gives a label
    // from 6 to 94 and an arrow from 94 to 102.
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    // The box's own 6-unit margin is air enough: a thin border leaves long choices room to fit.
    label.setBorderSize ({ 1, 2, 1, 2 });
    label.setFont (getComboBoxFont (box));
}

PelkLnF::Dial PelkLnF::dialFor (juce::Rectangle<float> sliderArea)
{
    Dial d;
    const auto area = sliderArea.reduced (2.0f);
    // Worked for a 58 x 62 slider: the reduced area is 54 x 58, so s = 54. trackWidth is max (2.5,
    // 4.86) = 4.86, radius is (54 - 4.86) / 2 = 24.57 and bodyDiameter is 54 - 16.52 = 37.48. The
    // radius runs to the middle of the stroke, so the track's outer edge meets the square.
    const float s = std::min (area.getWidth(), area.getHeight());
    d.square = area.withSizeKeepingCentre (s, s);
    d.centre = d.square.getCentre();
    // Below about 28 units of side, the 2.5 floor takes over.
    d.trackWidth = std::max (2.5f, 0.09f * s);
    d.radius = std::max (0.0f, s - d.trackWidth) / 2.0f;
    // This matches the body drawn in drawRotarySlider: reducing the square by 1.7 track widths on
    // each side takes 3.4 track widths off its diameter.
    d.bodyDiameter = std::max (0.0f, s - 3.4f * d.trackWidth);
    return d;
}

void PelkLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto d = dialFor (juce::Rectangle<int> (x, y, width, height).toFloat());
    // sliderPosProportional 0 gives the start angle and 1 gives the end angle.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke (d.trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (d.centre.x, d.centre.y, d.radius, d.radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    // A square no wider than the track gives radius 0, and then only the body and pointer are
    // drawn.
    if (d.radius > 0.0f)
    {
        strokeArc (rotaryStartAngle, rotaryEndAngle, PelkColours::line);

        // A bipolar parameter grows from the middle of the travel in both directions.
        const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
        // Ordering the two ends lets the value arc run either way from its start, so a negative
        // bipolar value runs left of the middle.
        const float arcStart = bipolar ? (rotaryStartAngle + rotaryEndAngle) * 0.5f : rotaryStartAngle;
        // A disabled knob drops its own colour for muted.
        const auto valueColour = slider.isEnabled() ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                                                    : PelkColours::muted;
        strokeArc (std::min (arcStart, angle), std::max (arcStart, angle), valueColour);
    }

    const float b = d.bodyDiameter;
    const auto body = d.square.reduced (1.7f * d.trackWidth);
    g.setColour (PelkColours::raised);
    g.fillEllipse (body);
    g.setColour (PelkColours::line2);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built pointing up from the origin: 3 wide, starting 3 inside the body's top
    // edge and 0.32 of the body's diameter long. It is then turned by angle and moved to the
    // centre.
    pointer.addRoundedRectangle (-1.5f, -b / 2.0f + 3.0f, 3.0f, 0.32f * b, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (d.centre.x, d.centre.y));
    g.setColour (pointerColour);
    g.fillPath (pointer);
}
