#pragma once

#include "editor/Page.h"
#include "editor/SlotRow.h"
#include "editor/StepEditor.h"

#include <array>
#include <memory>

// The "RÖRELSE" page: envelopes 2 and 3, both LFOs, the step sequencer and the 16 modulation
// slots, all at fixed places in the 1090 x 516 page.
class MotionPage : public Page
{
public:
    explicit MotionPage (VindraProcessor& p);
    ~MotionPage() override;

    void resized() override;

    static constexpr int numSlots = 16;

    StepEditor stepEditor;

    // Non-owning; the Page base owns these.
    std::array<Card*, 2> envCards {};
    std::array<std::array<Knob*, 4>, 2> envKnobs {};   // attack, decay, sustain, release
    ParamToggle* envLoop = nullptr;

    std::array<Card*, 2> lfoCards {};
    std::array<ParamCombo*, 2> lfoShape {};
    std::array<ParamCombo*, 2> lfoSync {};
    std::array<Knob*, 2> lfoRate {};
    std::array<ParamToggle*, 2> lfoRestart {};

    Card* stepCard = nullptr;
    Knob* stepLength = nullptr;
    Knob* stepGlide = nullptr;
    ParamCombo* stepRate = nullptr;

    Card* slotCard = nullptr;

    // Slot 1 first; a plain array so they go in reverse, slot 16 first.
    std::array<std::unique_ptr<SlotRow>, numSlots> slotRows;
};
