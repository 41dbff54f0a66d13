/*
 * Program changes and undo for the processor. applyPreset and undo each hold soundLock, write
 * every parameter as a host-notified gesture, then call publishSound to set program, source, name
 * and labels. applyPreset first pushes the current sound (copyState plus program, name and labels)
 * onto the undo history. undo pops an entry and writes it back through writeValues, whose NaN
 * slots fall to defaults. bank() serves a test bank when one is set.
 */
#include "VindraProcessor.h"

#include "core/ParameterValues.h"
#include "presets/Preset.h"

#include <cmath>

namespace
{
// Null means the shipped presets; it is set by useBankForTests and loaded atomically by bank().
std::atomic<const std::vector<vn::Preset>*> testBank { nullptr };

void setAsGesture (juce::RangedAudioParameter& param, float normalised)
{
    // Wrapping the single set in begin and end makes each write a complete gesture to the host.
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalised);
    param.endChangeGesture();
}
} // namespace

const std::vector<vn::Preset>& VindraProcessor::bank()
{
    if (auto* programs = testBank.load())
        return *programs;
    return vn::presets();
}

void VindraProcessor::useBankForTests (const std::vector<vn::Preset>* programs) { testBank = programs; }

vn::UndoEntry VindraProcessor::currentSound()
{
    vn::UndoEntry entry;
    entry.params = apvts.copyState();
    entry.program = currentProgram.load();
    entry.source = sourceProgram.load();
    const juce::ScopedLock sl (nameLock);
    entry.name = presetName;
    for (int k = 0; k < 8; ++k)
        entry.labels[k] = macroLabels[k];
    return entry;
}

void VindraProcessor::pushUndo() { undoHistory.push (currentSound()); }

void VindraProcessor::writeValue (juce::RangedAudioParameter& param, float plain)
{
    // This uses normalisedFor, not convertTo0to1, so a restored value reads back exactly as saved
    // even on a skewed range.
    setAsGesture (param, vn::normalisedFor (param, plain));
}

void VindraProcessor::writeDefaults()
{
    for (auto& id : paramCache.ids)
        if (auto* param = apvts.getParameter (id))
            setAsGesture (*param, param->getDefaultValue());
}

void VindraProcessor::writeProgramValues (const vn::Preset& preset)
{
    // Defaults come first; otherwise a parameter the preset does not list would keep the previous
    // sound's value.
    writeDefaults();
    for (auto& [id, value] : preset.values)
        if (auto* param = apvts.getParameter (id))
            setAsGesture (*param, param->convertTo0to1 (param->getNormalisableRange().snapToLegalValue (value)));
}

void VindraProcessor::writeValues (const std::vector<float>& plainOrNaN)
{
    for (int i = 0; i < paramCache.ids.size(); ++i)
        if (auto* param = apvts.getParameter (paramCache.ids[i]))
        {
            // Position i matches paramCache.ids. A short vector or a NaN slot, such as a parameter
            // absent from a saved state, sets the default.
            const float v = (size_t) i < plainOrNaN.size() ? plainOrNaN[(size_t) i] : std::nanf ("");
            if (std::isfinite (v))
                writeValue (*param, v);
            else
                setAsGesture (*param, param->getDefaultValue());
        }
}

void VindraProcessor::publishSound (int program, int source, const juce::String& name, const juce::String (&labels)[8])
{
    currentProgram.exchange (program);
    sourceProgram.exchange (source);
    {
        const juce::ScopedLock sl (nameLock);
        presetName = name;
        for (int k = 0; k < 8; ++k)
            macroLabels[k] = labels[k];
    }
    // The serial is bumped last, after program, source, name and labels are all set.
    ++presetSerial;
}

void VindraProcessor::applyPreset (int index)
{
    const auto& programs = bank();
    // An index outside the bank changes nothing and pushes no undo entry.
    if (! juce::isPositiveAndBelow (index, (int) programs.size()))
        return;
    const auto& preset = programs[(size_t) index];

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    // The sound being replaced is saved before any value is written.
    pushUndo();
    writeProgramValues (preset);

    juce::String labels[8];
    // An unnamed macro gets a numbered label, so k = 0 gives "MAKRO 1".
    for (int k = 0; k < 8; ++k)
        labels[k] = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
    publishSound (index, index, preset.name, labels);
}

bool VindraProcessor::undo()
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    vn::UndoEntry entry;
    if (! undoHistory.pop (entry))
        return false;

    // The vector starts as NaN, so any id the entry lacks returns to its default in writeValues.
    std::vector<float> values ((size_t) paramCache.ids.size(), std::nanf (""));
    for (const auto& child : entry.params)
    {
        const int i = paramCache.ids.indexOf (child.getProperty ("id").toString());
        if (i >= 0)
            values[(size_t) i] = (float) (double) child.getProperty ("value");
    }
    writeValues (values);
    publishSound (entry.program, entry.source, entry.name, entry.labels);
    return true;
}
