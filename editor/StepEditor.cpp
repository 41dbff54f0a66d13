#include "editor/StepEditor.h"

#include "core/VindraProcessor.h"
#include "editor/PelkColours.h"

#include <cmath>

namespace
{
// Full scale (+1 or -1) reaches this fraction of the height away from the centre line.
constexpr float barScale = 0.45f;

juce::String stepId (int step) { return "steg_" + juce::String (step + 1); }
} // namespace

StepEditor::StepEditor (VindraProcessor& p)
    : proc (p),
      lengthValue (p.apvts.getRawParameterValue ("steg_len"))
{
    // Every id is one of the layout's, so each lookup finds its parameter.
    for (int i = 0; i < numSteps; ++i)
    {
        stepParams[i] = p.apvts.getParameter (stepId (i));
        stepValues[i] = p.apvts.getRawParameterValue (stepId (i));
        jassert (stepParams[i] != nullptr && stepValues[i] != nullptr);
    }
    jassert (lengthValue != nullptr);
    startTimer (timerPeriodMs);
}

StepEditor::~StepEditor()
{
    stopTimer();
    // A drag cut short by the editor closing never gets its mouse release; close the gesture
    // here so the host is not left with the parameter marked as being touched.
    endGesture();
}

void StepEditor::timerCallback()
{
    repaint();
}

void StepEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float bw = w * 0.0625f, cy = h * 0.5f;

    g.setColour (PelkColours::ground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const int len = (int) std::lround (lengthValue->load());

    g.setColour (PelkColours::line2);
    g.drawHorizontalLine ((int) cy, 0.0f, w);

    const int cur = proc.synth.stepIndex.load();

    for (int i = 0; i < numSteps; ++i)
    {
        const float v = stepValues[i]->load();
        const auto colour = i == cur ? PelkColours::text : PelkColours::cold;
        g.setColour (colour.withAlpha (i < len ? 0.9f : 0.2f));
        g.fillRoundedRectangle ((float) i * bw + 2.0f, std::min (cy - barScale * h * v, cy),
                                bw - 4.0f, std::abs (v) * barScale * h, 2.0f);
    }

    const float s = proc.synth.stepValue.load();
    g.setColour (PelkColours::sodium);
    g.drawHorizontalLine ((int) (cy - barScale * h * s), 0.0f, 6.0f);
}

void StepEditor::mouseDown (const juce::MouseEvent& e) { editAt (e); }
void StepEditor::mouseDrag (const juce::MouseEvent& e) { editAt (e); }

void StepEditor::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void StepEditor::endGesture()
{
    if (gestureParam != nullptr)
        gestureParam->endChangeGesture();
    gestureParam = nullptr;
}

void StepEditor::editAt (const juce::MouseEvent& e)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Same column width as the bars, so the gaps between bars belong to their step.
    const int step = juce::jlimit (0, numSteps - 1, (int) ((float) e.x / (w * 0.0625f)));
    float value = juce::jlimit (-1.0f, 1.0f, (h * 0.5f - (float) e.y) / (h * barScale));

    auto* param = stepParams[step];

    if (param != gestureParam)
    {
        endGesture();
        param->beginChangeGesture();
        gestureParam = param;
    }

    if (e.mods.isRightButtonDown())
        value = 0.0f;

    param->setValueNotifyingHost (param->convertTo0to1 (value));
    repaint();
}
