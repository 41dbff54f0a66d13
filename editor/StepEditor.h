#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class VindraProcessor;

// The sequencer's 16 steps as bars around a centre line, with the playing step and the glided
// output marked. Drawing with the mouse writes the step values, one change gesture per step
// visited; the right button draws zeros.
class StepEditor : public juce::Component,
                   private juce::Timer
{
public:
    explicit StepEditor (VindraProcessor& p);
    ~StepEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int numSteps = 16;
    static constexpr int timerPeriodMs = 33;

private:
    void timerCallback() override;

    // Sets the step under the pointer; shared by press and drag.
    void editAt (const juce::MouseEvent&);
    void endGesture();

    VindraProcessor& proc;
    juce::AudioProcessorParameter* gestureParam = nullptr;

    // Looked up once: the steps' parameters and raw values, and the sequence length's raw value.
    juce::RangedAudioParameter* stepParams[numSteps] = {};
    std::atomic<float>* stepValues[numSteps] = {};
    std::atomic<float>* lengthValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepEditor)
};
