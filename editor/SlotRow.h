#pragma once

#include "editor/Controls.h"

#include <memory>

class VindraProcessor;

// One slot of the modulation matrix: its number, source and target boxes, and the signed amount
// as a bar with its percentage.
class SlotRow : public juce::Component
{
public:
    // slotIndex counts from 0; the row shows and binds slot slotIndex + 1.
    SlotRow (VindraProcessor& p, int slotIndex);
    ~SlotRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The amount as the row prints it: rounded like the parameter's own text, "+" above zero.
    static juce::String percentText (float amount);

    const int slot;
    ParamCombo source;
    ParamCombo target;
    juce::Slider amount;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRow)
};
