#pragma once

#include "editor/Page.h"

// Page "EFFEKTER": chorus, delay, reverb, the output stage (width and master) and a help text
// about modulating the effects and about the limiter.
class FxPage : public Page
{
public:
    explicit FxPage (VindraProcessor& p);
    ~FxPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The help text in the language in force.
    static juce::String helpText();

    Card* chorusCard = nullptr;
    Knob* chorusRate = nullptr;
    Knob* chorusDepth = nullptr;
    Knob* chorusMix = nullptr;

    Card* delayCard = nullptr;
    ParamCombo* delayTime = nullptr;
    Knob* delayFeedback = nullptr;
    Knob* delayTone = nullptr;
    Knob* delayMix = nullptr;
    ParamToggle* delayPingPong = nullptr;

    Card* reverbCard = nullptr;
    Knob* reverbSize = nullptr;
    Knob* reverbDamping = nullptr;
    Knob* reverbMix = nullptr;

    Card* masterCard = nullptr;
    Knob* width = nullptr;
    Knob* master = nullptr;

    juce::Rectangle<int> helpArea;   // empty until the first layout
};
