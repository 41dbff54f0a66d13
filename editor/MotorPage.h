#pragma once

#include "editor/Page.h"
#include "editor/WavetableView.h"

#include <array>

// The "MOTOR" page: both wavetable chambers with their live views, the hub, noise, drive,
// voice settings, both filters with their routing, and the amplitude envelope. Everything sits
// at fixed design-unit rectangles; the editor scales the whole panel.
class MotorPage : public Page
{
public:
    explicit MotorPage (VindraProcessor& p);
    ~MotorPage() override;

    void resized() override;

    WaveView waveA;
    WaveView waveB;

    // Non-owning; the Page base owns the cards and controls.
    struct Chamber
    {
        Card* card = nullptr;
        ParamCombo* table = nullptr;
        ParamCombo* warpMode = nullptr;
        Knob* position = nullptr;
        Knob* warpAmount = nullptr;
        std::array<Knob*, 7> row {};   // niva, okt, semi, fin, uni, det, sprid
    };
    struct Filter
    {
        Card* card = nullptr;
        ParamCombo* type = nullptr;
        std::array<Knob*, 4> row {};   // frek, res, env, key
    };

    Chamber chambers[2];

    Card* hubCard = nullptr;
    std::array<Knob*, 4> hubKnobs {};

    Card* noiseCard = nullptr;
    std::array<Knob*, 2> noiseKnobs {};

    Card* driveCard = nullptr;
    ParamCombo* driveType = nullptr;
    Knob* drive = nullptr;

    Card* voicesCard = nullptr;
    ParamCombo* voiceMode = nullptr;
    std::array<Knob*, 3> voiceKnobsTop {};     // glid, bojning, poly
    std::array<Knob*, 2> voiceKnobsBottom {};  // niva, anslag

    Filter filters[2];
    ParamCombo* routing = nullptr;

    Card* ampCard = nullptr;
    std::array<Knob*, 4> ampKnobs {};

private:
    void buildChamber (int index);
    void buildFilter (int index);
};
