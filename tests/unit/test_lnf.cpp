/*
 * Pixel and value tests of PelkLnF, DiceButton and the language button sprak::Knapp. Scenes draws
 * each state of a control once into its own image over an opaque ground, keyed by name. The pixel
 * test then reads single pixels from those images and compares them with palette colours within 3
 * per channel. The other tests check dialFor's geometry, the look-and-feel's colour ids and fonts,
 * where combo text goes, and which half of the language button lights for each language and before
 * a load.
 */
#include "editor/DiceButton.h"
#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/PelkLnF.h"
#include "editor/lang/Sprak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace
{
// Radians either side of straight up: the travel spans 5 radians, leaving about 1.28 radians below
// the dial undrawn, where onArc (3.1) probes.
constexpr float startAngle = -2.5f;
constexpr float endAngle = 2.5f;

// Expected colours written out from the brightening rule 255 - (255 - v) / (1 + a), truncated.
const juce::Colour raisedOver { 0xff2a2f37 };    // raised brightened by 0.06
const juce::Colour raisedDown { 0xff3b3f46 };    // raised brightened by 0.15
const juce::Colour sodiumOver { 0xffffb445 };    // sodium brightened by 0.06
const juce::Colour sodiumDown { 0xffffba53 };    // sodium brightened by 0.15
const juce::Colour pointer { 0xfff2efe8 };

// Opaque ARGB filled with ground, so pixels a scene leaves alone read exactly ground.
juce::Image blankImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (PelkColours::ground);
    return image;
}

// The scenes: each draws one state of one control on an opaque ground.
class Scenes
{
public:
    // Every scene is drawn once here; the names are the keys the probes use.
    Scenes()
    {
        knob ("knob", 0.0, 1.0, 0.5, {}, true);
        knob ("knob own colour", 0.0, 1.0, 0.5, PelkColours::cold, true);
        knob ("knob disabled", 0.0, 1.0, 0.5, PelkColours::cold, false);
        knob ("bipolar", -1.0, 1.0, -0.5, {}, true);
        knob ("bipolar centre", -1.0, 1.0, 0.0, {}, true);
        knob ("bipolar minimum", -1.0, 1.0, -1.0, {}, true);
        knob ("bipolar maximum", -1.0, 1.0, 1.0, {}, true);
        // A 6 x 6 knob, whose centre pixel must stay ground.
        knob ("tiny knob", 0.0, 1.0, 0.7, {}, true, 6);

        button ("button", false, juce::Button::buttonNormal);
        button ("button over", false, juce::Button::buttonOver);
        button ("button down", false, juce::Button::buttonDown);
        button ("toggle on", true, juce::Button::buttonNormal);
        button ("toggle on over", true, juce::Button::buttonOver);
        button ("toggle on down", true, juce::Button::buttonDown);
        button ("toggle own colour", true, juce::Button::buttonNormal, PelkColours::cold);

        dice ("die 5", 5, juce::Button::buttonNormal);
        dice ("die 6", 6, juce::Button::buttonNormal);
        dice ("die 1", 1, juce::Button::buttonNormal);
        dice ("die 2", 2, juce::Button::buttonNormal);
        dice ("die 3 down", 3, juce::Button::buttonDown, PelkColours::concrete);
        dice ("die 4 over", 4, juce::Button::buttonOver, PelkColours::cold);
        dice ("die 5 wide", 5, juce::Button::buttonNormal, PelkColours::sodium, 60, 30);

        auto image = blankImage (120, 30);
        juce::ComboBox box;
        box.setLookAndFeel (&lnf);
        juce::Graphics g (image);
        // Drawn through drawComboBox directly at 120 x 30; the box only supplies the look-and-feel
        // and state.
        lnf.drawComboBox (g, 120, 30, false, 0, 0, 0, 0, box);
        box.setLookAndFeel (nullptr);
        images["combo"] = image;
    }

    // at throws on a name with no scene, so a misspelt probe fails instead of reading an empty
    // image.
    const juce::Image& operator[] (const std::string& name) const { return images.at (name); }

private:
    void knob (const std::string& name, double min, double max, double value, std::optional<juce::Colour> own,
               bool enabled, int size = 200)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lnf);
        slider.setRange (min, max);
        slider.setValue (value, juce::dontSendNotification);
        // The same positions moved a full turn to non-negative angles, which the slider's rotary
        // parameters take; the draw call below is given the unshifted ±2.5.
        slider.setRotaryParameters (startAngle + juce::MathConstants<float>::twoPi, endAngle + juce::MathConstants<float>::twoPi, true);
        slider.setEnabled (enabled);
        if (own)
            slider.setColour (juce::Slider::rotarySliderFillColourId, *own);

        auto image = blankImage (size, size);
        juce::Graphics g (image);
        // Proportion from the slider's range: -0.5 in -1..1 gives 0.25.
        lnf.drawRotarySlider (g, 0, 0, size, size, (float) slider.valueToProportionOfLength (value),
                              startAngle, endAngle, slider);
        slider.setLookAndFeel (nullptr);
        images[name] = image;
    }

    void button (const std::string& name, bool on, juce::Button::ButtonState state, std::optional<juce::Colour> onColour = {})
    {
        juce::TextButton b;   // no text: the probes see only the background
        b.setLookAndFeel (&lnf);
        b.setSize (100, 40);
        b.setToggleState (on, juce::dontSendNotification);
        if (onColour)
            b.setColour (juce::TextButton::buttonOnColourId, *onColour);
        // Sets the hover or pressed look without a mouse.
        b.setState (state);

        auto image = blankImage (100, 40);
        juce::Graphics g (image);
        b.paintEntireComponent (g, true);
        b.setLookAndFeel (nullptr);
        images[name] = image;
    }

    void dice (const std::string& name, int face, juce::Button::ButtonState state,
               juce::Colour colour = PelkColours::sodium, int w = 100, int h = 100)
    {
        // The die paints itself; no look-and-feel is set.
        DiceButton d;
        d.setSize (w, h);
        d.face = face;
        d.colour = colour;
        d.setState (state);

        auto image = blankImage (w, h);
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
        images[name] = image;
    }

    PelkLnF lnf;
    std::map<std::string, juce::Image> images;
};

// A point on the knob arcs of the 200 x 200 scenes: centre (100, 100), radius (196 - 17.64) / 2.
juce::Point<int> onArc (float angle)
{
    // (196 - 0.09 * 196) / 2 = 89.18, matching dialFor's radius as (side - trackWidth) / 2 with
    // trackWidth 0.09 of the side.
    const float r = (196.0f - 0.09f * 196.0f) / 2.0f;
    // Sine for x and minus cosine for y put angle 0 straight up with positive angles clockwise;
    // floor picks the pixel.
    return { (int) std::floor (100.0f + r * std::sin (angle)), (int) std::floor (100.0f - r * std::cos (angle)) };
}

struct Probe
{
    const char* scene;
    juce::Point<int> at;
    juce::Colour expected;
};

// Alpha is compared too, not only red, green and blue.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

TEST (PelkLnFPixels, DrawnStatesUseThePaletteColours)
{
    const Scenes scenes;
    using C = juce::Colour;
    namespace P = PelkColours;
    const auto ground = P::ground;
    // The colour seen when top at the given alpha is laid over under.
    auto over = [&] (C under, C top, float alpha) { return under.overlaidWith (top.withAlpha (alpha)); };
    // An outline along the half-pixel inset covers the outer pixel; the fill covers half of it.
    auto hoverEdge = [&] (C fill) { return over (over (ground, fill, 0.5f), P::sodium, 0.6f); };

    // Bipolar at -0.5: proportion 0.25 gives angle -2.5 + 0.25 * 5 = -1.25, so the arc runs from 0
    // to -1.25, covering -0.6 but not -2.0 or 1.0.
    const Probe probes[] = {
        // Knob: track, value arc from the start, body, pointer (pointing up at the middle value).
        { "knob", onArc (1.5f), P::line },
        { "knob", onArc (-1.5f), P::sodium },
        { "knob", onArc (-2.2f), P::sodium },
        { "knob", onArc (3.1f), ground },            // below the dial: outside the travel
        { "knob", { 100, 140 }, P::raised },
        { "knob", { 100, 45 }, pointer },
        { "knob own colour", onArc (-1.5f), P::cold },
        { "knob disabled", onArc (-1.5f), P::muted },
        { "knob disabled", onArc (1.5f), P::line },
        // Bipolar: the value arc grows from the middle angle towards the value.
        { "bipolar", onArc (-0.6f), P::sodium },
        { "bipolar", onArc (-2.0f), P::line },
        { "bipolar", onArc (1.0f), P::line },
        { "bipolar centre", onArc (-0.3f), P::line },
        { "bipolar centre", onArc (0.3f), P::line },
        { "bipolar minimum", onArc (-2.2f), P::sodium },
        { "bipolar minimum", onArc (0.5f), P::line },
        { "bipolar maximum", onArc (2.2f), P::sodium },
        { "bipolar maximum", onArc (-0.5f), P::line },
        { "tiny knob", { 3, 3 }, ground },
        // Text buttons: fill inside, outline on the outer pixel column.
        { "button", { 6, 20 }, P::raised },
        { "button", { 0, 20 }, P::line2 },
        { "button over", { 6, 20 }, raisedOver },
        { "button over", { 0, 20 }, hoverEdge (raisedOver) },
        { "button down", { 6, 20 }, raisedDown },
        { "button down", { 0, 20 }, hoverEdge (raisedDown) },
        { "toggle on", { 6, 20 }, P::sodium },
        { "toggle on", { 0, 20 }, P::sodium },
        { "toggle on over", { 6, 20 }, sodiumOver },
        { "toggle on over", { 0, 20 }, sodiumOver },
        { "toggle on down", { 6, 20 }, sodiumDown },
        { "toggle own colour", { 6, 20 }, P::cold },
        { "toggle own colour", { 0, 20 }, P::cold },
        // Dice of 100 x 100: die (1, 1, 98, 98), pip centres at 27.46, 50 and 72.54.
        { "die 5", { 50, 50 }, P::sodium },
        { "die 5", { 27, 27 }, P::sodium },
        { "die 5", { 72, 72 }, P::sodium },
        { "die 5", { 72, 27 }, P::sodium },
        { "die 5", { 27, 72 }, P::sodium },
        { "die 5", { 50, 27 }, P::raised },
        { "die 5", { 27, 50 }, P::raised },
        { "die 5", { 1, 50 }, P::line2 },
        { "die 5", { 0, 50 }, ground },
        { "die 6", { 27, 50 }, P::sodium },
        { "die 6", { 72, 50 }, P::sodium },
        { "die 6", { 50, 50 }, P::raised },
        { "die 1", { 50, 50 }, P::sodium },
        { "die 1", { 27, 27 }, P::raised },
        { "die 2", { 27, 27 }, P::sodium },
        { "die 2", { 72, 72 }, P::sodium },
        { "die 2", { 72, 27 }, P::raised },
        { "die 2", { 50, 50 }, P::raised },
        { "die 3 down", { 50, 27 }, P::concrete },
        { "die 3 down", { 50, 50 }, ground },
        { "die 3 down", { 27, 27 }, ground },
        { "die 3 down", { 1, 50 }, P::concrete },
        { "die 4 over", { 50, 27 }, over (ground, P::cold, 0.35f) },
        { "die 4 over", { 27, 27 }, P::text },
        { "die 4 over", { 50, 50 }, over (ground, P::cold, 0.35f) },
        { "die 4 over", { 1, 50 }, P::cold },
        // 60 x 30: a square die of side 28 centred in (1, 1, 58, 28), i.e. (16, 1, 28, 28).
        { "die 5 wide", { 30, 15 }, P::sodium },
        { "die 5 wide", { 8, 15 }, ground },
        { "die 5 wide", { 16, 15 }, P::line2 },
        // Combo box: body, outline and the downward arrow at (width - 14, height / 2).
        { "combo", { 60, 8 }, P::raised },
        { "combo", { 0, 15 }, P::line2 },
        { "combo", { 106, 14 }, P::sodium },
        { "combo", { 106, 20 }, P::raised },
    };

    for (const auto& p : probes)
    {
        const auto actual = scenes[p.scene].getPixelAt (p.at.x, p.at.y);
        // Three levels per channel absorb antialiasing and rounding at probed edges.
        EXPECT_TRUE (near (actual, p.expected, 3))
            << p.scene << " at (" << p.at.x << ", " << p.at.y << "): got " << actual.toDisplayString (true)
            << ", expected " << p.expected.toDisplayString (true);
    }
}

TEST (PelkLnF, DialGeometryOfTheKnobCaptionLayout)
{
    // A 58 x 62 knob with its bottom 26 units for the caption: slider area 58 x 36.
    const auto d = PelkLnF::dialFor ({ 0.0f, 0.0f, 58.0f, 36.0f });
    // From the 58 x 36 area: side 36 - 4 = 32, centred at (29, 18); trackWidth 0.09 * 32 = 2.88
    // and radius (32 - 2.88) / 2 = 14.56.
    EXPECT_EQ (d.square, juce::Rectangle<float> (13.0f, 2.0f, 32.0f, 32.0f));
    EXPECT_EQ (d.centre, juce::Point<float> (29.0f, 18.0f));
    EXPECT_NEAR (d.trackWidth, 2.88f, 1e-5f);
    EXPECT_NEAR (d.radius, 14.56f, 1e-5f);
    EXPECT_NEAR (d.bodyDiameter, 22.208f, 1e-4f);
    EXPECT_NEAR (-d.bodyDiameter / 2.0f + 3.0f, -8.104f, 1e-4f);
    EXPECT_NEAR (0.32f * d.bodyDiameter, 7.107f, 1e-3f);

    // Too narrow, too short and empty areas all give radius and body diameter 0, while the track
    // width stays 2.5.
    for (auto area : { juce::Rectangle<float> (0, 0, 4, 40), juce::Rectangle<float> (0, 0, 40, 3), juce::Rectangle<float>() })
    {
        const auto small = PelkLnF::dialFor (area);
        EXPECT_EQ (small.radius, 0.0f);
        EXPECT_EQ (small.bodyDiameter, 0.0f);
        EXPECT_EQ (small.trackWidth, 2.5f);
    }
}

TEST (PelkLnF, ColourTableFontsAndComboTextPlace)
{
    PelkLnF lnf;
    namespace P = PelkColours;
    const std::pair<int, juce::Colour> table[] = {
        { 0x1005700, P::ground }, { 0x1000100, P::raised }, { 0x1000101, P::sodium }, { 0x1000102, P::text },
        { 0x1000103, P::ground }, { 0x1000b00, P::raised }, { 0x1000a00, P::text },   { 0x1000c00, P::line2 },
        { 0x1000e00, P::sodium }, { 0x1000700, P::panel },  { 0x1000600, P::text },   { 0x1000900, P::sodium },
        { 0x1000800, P::ground }, { 0x1000601, P::muted },  { 0x1001311, P::sodium }, { 0x1001400, P::text },
        { 0x1001500, P::raised }, { 0x1001700, P::line2 },  { 0x1000281, P::text },   { 0x1002800, P::panel },
        { 0x1000400, P::line2 },  { 0x1006501, P::text },   { 0x1006502, P::sodium },
    };
    for (auto [id, colour] : table)
        EXPECT_EQ (lnf.findColour (id), colour) << std::hex << id;
    // Three of the raw ids match named JUCE ids, tying the table to the enums used elsewhere.
    EXPECT_EQ (juce::ResizableWindow::backgroundColourId, 0x1005700);
    EXPECT_EQ (juce::ToggleButton::tickColourId, 0x1006502);
    EXPECT_EQ (juce::Slider::rotarySliderFillColourId, 0x1001311);

    juce::TextButton button;
    // The cases fit half the button height capped at 13: 22 gives 11, 40 gives 13.
    for (auto [height, fontHeight] : { std::pair { 40, 13.0f }, { 26, 13.0f }, { 22, 11.0f }, { 20, 10.0f } })
    {
        const auto f = lnf.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (f.getHeight(), fontHeight);
        EXPECT_TRUE (f.isBold());
    }
    EXPECT_FLOAT_EQ (PelkFonts::bold (46.0f, 0.8f).getHorizontalScale(), 0.8f);
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE (lnf.getPopupMenuFont().isBold());

    juce::ComboBox box;
    box.setLookAndFeel (&lnf);
    for (auto [w, h] : { std::pair { 160, 26 }, { 90, 60 } })
    {
        box.setSize (w, h);
        juce::Label label;
        lnf.positionComboBoxText (box, label);
        // For 160 x 26 the label sits at (6, 1, 136, 24): 6 in from the left, 18 short of the
        // right, one pixel off top and bottom.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 1, w - 24, h - 2));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 13.0f);
        EXPECT_TRUE (label.getFont().isBold());
    }
    box.setLookAndFeel (nullptr);
}

// "SV" and "EN": the lit half carries the orange on colour, the other the grey off colour.
TEST (SprakKnapp, LitHalfFollowsTheLanguageAndOutlineTheMouse)
{
    // Both flags are process-wide, so they are saved here and restored at the end for later tests.
    const bool savedEnglish = sprak::lage(), savedLoaded = sprak::laddat();

    // Largest red minus blue inside the columns x0 to x1 - 1, which is high for orange and near
    // zero for grey.
    auto orangeness = [] (const juce::Image& image, int x0, int x1)
    {
        int most = 0;
        for (int y = 2; y < image.getHeight() - 2; ++y)   // inside the outline
            for (int x = x0; x < x1; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                most = std::max (most, (int) c.getRed() - (int) c.getBlue());
            }
        return most;
    };

    for (bool english : { false, true })
    {
        sprak::laddat() = true;
        sprak::lage() = english;
        for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver })
        {
            sprak::Knapp knapp;
            knapp.setSize (76, 28);
            knapp.setState (state);
            auto image = blankImage (76, 28);
            juce::Graphics g (image);
            knapp.paintEntireComponent (g, true);

            // Left half x 2 to 36, right half x 39 to 73, skipping the outline and the middle
            // columns 37 and 38.
            const int left = orangeness (image, 2, 37), right = orangeness (image, 39, 74);
            EXPECT_GT (english ? right : left, 60) << "lit half";
            EXPECT_LT (english ? left : right, 20) << "unlit half";

            // Hovering draws the outline as the on colour at 0.7 over ground; otherwise the plain
            // edge colour. Probed at x 0, mid-height.
            const auto edge = state == juce::Button::buttonOver ? PelkColours::ground.overlaidWith (knapp.onColour.withAlpha (0.7f))
                                                                : knapp.edgeColour;
            EXPECT_TRUE (near (image.getPixelAt (0, 14), edge, 3)) << image.getPixelAt (0, 14).toDisplayString (true);
        }
    }

    sprak::laddat() = false;   // before a load the button shows Swedish, whatever the flag says
    sprak::lage() = true;
    {
        sprak::Knapp knapp;
        knapp.setSize (76, 28);
        auto image = blankImage (76, 28);
        juce::Graphics g (image);
        knapp.paintEntireComponent (g, true);
        EXPECT_GT (orangeness (image, 2, 37), 60);
        // The text and tooltip are checked here, with the flags before any load.
        EXPECT_EQ (knapp.getButtonText(), "SV | EN");
        EXPECT_EQ (knapp.getTooltip(), "Svenska / English");
    }

    sprak::lage() = savedEnglish;
    sprak::laddat() = savedLoaded;
}
} // namespace
