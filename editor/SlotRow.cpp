/*
 * Binds and draws one row of the modulation matrix. The constructor attaches the source and target
 * boxes and the amount bar to parameters whose ids are built from the slot number. resized()
 * splits the width into fixed columns. paint() draws the slot number, a tick at the bar's midpoint
 * and the amount as text over the bar.
 */
#include "editor/SlotRow.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

#include <algorithm>

namespace
{
constexpr int numberWidth = 22;
constexpr int sourceWidth = 120;
constexpr int sourceGap = 4;
constexpr int targetWidth = 140;
constexpr int targetGap = 6;

// Slot 0 with suffix "kalla" gives "m1_kalla".
juce::String slotId (int slot, const char* suffix) { return "m" + juce::String (slot + 1) + "_" + suffix; }
} // namespace

SlotRow::SlotRow (VindraProcessor& p, int slotIndex) : slot (slotIndex)
{
    source.attach (p.apvts, slotId (slot, "kalla"));
    target.attach (p.apvts, slotId (slot, "mal"));

    amount.setSliderStyle (juce::Slider::LinearBar);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setColour (juce::Slider::trackColourId, PelkColours::sodium.withAlpha (0.6f));
    amount.setColour (juce::Slider::backgroundColourId, PelkColours::ground);
    amount.setDoubleClickReturnValue (true, 0.0);

    // The bar is bound only when its parameter exists; otherwise the slider stays unattached at
    // its own default.
    if (p.apvts.getParameter (slotId (slot, "mangd")) != nullptr)
        amountAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.apvts, slotId (slot, "mangd"), amount);

    amount.setTooltip (sprak::tr (juce::String::fromUTF8 ("Mängd: −100 .. +100. Dubbelklick = 0.")));

    addAndMakeVisible (source);
    addAndMakeVisible (target);
    addAndMakeVisible (amount);
}

SlotRow::~SlotRow() = default;

juce::String SlotRow::percentText (float v)
{
    // For example, 0.25 gives "+25", -0.5 gives "-50" (the minus comes from the number) and 0
    // gives "0" with no sign.
    const int p = juce::roundToInt ((double) (v * 100.0f));
    return (v > 0.0f ? "+" : "") + juce::String (p);
}

void SlotRow::resized()
{
    const int w = getWidth(), h = getHeight();

    // Columns are cut from the left, each taking at most what is left.
    int left = std::max (0, w - numberWidth);
    // With width 300: left 278, source 120, gap 4, target 140, gap 6, bar 8. With width 100:
    // source 78 and nothing after it.
    const int a = std::min (sourceWidth, left);
    left -= a;
    const int gap1 = std::min (sourceGap, left);
    left -= gap1;
    const int b = std::min (targetWidth, left);
    left -= b;
    const int gap2 = std::min (targetGap, left);
    left -= gap2;

    const int innerH = std::max (0, h - 2);
    // The boxes sit 1 px inside their columns on each side.
    source.setBounds (numberWidth + 1, 1, std::max (0, a - 2), innerH);
    target.setBounds (numberWidth + a + gap1 + 1, 1, std::max (0, b - 2), innerH);
    amount.setBounds (numberWidth + a + gap1 + b + gap2, 4, left, std::max (0, h - 8));
}

void SlotRow::paint (juce::Graphics& g)
{
    const int h = getHeight();
    label (g, { 0, 0, 20, h }, juce::String (slot + 1), PelkColours::muted, 9.5f, juce::Justification::centredRight);

    const float v = (float) amount.getValue();
    const auto bar = amount.getBounds();

    // A bar with no height gets no midpoint tick.
    if (bar.getHeight() > 0)
    {
        g.setColour (PelkColours::text.withAlpha (0.6f));
        g.fillRect ((int) ((float) bar.getX() + (float) bar.getWidth() * 0.5f), bar.getY(), 1, bar.getHeight());
    }

    label (g, { bar.getX() + 4, bar.getY(), std::max (0, bar.getWidth() - 8), std::max (0, bar.getHeight()) },
           percentText (v), PelkColours::text, 9.0f, juce::Justification::centredRight);
}
