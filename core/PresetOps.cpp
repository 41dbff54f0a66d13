#include "VindraProcessor.h"

#include "presets/Preset.h"

namespace
{
void setAsGesture (juce::RangedAudioParameter& param, float normalised)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalised);
    param.endChangeGesture();
}
} // namespace

void VindraProcessor::applyPreset (int index)
{
    const auto& bank = vn::presets();
    if (! juce::isPositiveAndBelow (index, (int) bank.size()))
        return;
    const auto& preset = bank[(size_t) index];

    const std::lock_guard<std::recursive_mutex> lock (soundLock);

    undoHistory.push_back (apvts.copyState());
    if ((int) undoHistory.size() > maxUndo)
        undoHistory.erase (undoHistory.begin());
    undoCount = (int) undoHistory.size();

    for (auto& id : paramCache.ids)
        if (auto* param = apvts.getParameter (id))
            setAsGesture (*param, param->getDefaultValue());

    for (auto& [id, value] : preset.values)
        if (auto* param = apvts.getParameter (id))
            setAsGesture (*param, param->convertTo0to1 (param->getNormalisableRange().snapToLegalValue (value)));

    currentProgram.exchange (index);
    {
        const juce::ScopedLock sl (nameLock);
        presetName = preset.name;
        for (int k = 0; k < 8; ++k)
            macroLabels[k] = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
    }
    ++presetSerial;
}

bool VindraProcessor::undo()
{
    // Placeholder until the undo history records whole sounds.
    return false;
}

void VindraProcessor::randomise (const juce::String&) {}
void VindraProcessor::spin (float) {}
bool VindraProcessor::saveUserPreset (const juce::String&) { return false; }
void VindraProcessor::loadUserPreset (const juce::File&) {}
