#include "VindraProcessor.h"

#include "presets/Preset.h"

#include <cmath>
#include <cstring>

namespace
{
std::atomic<const std::vector<vn::Preset>*> testBank { nullptr };

void setAsGesture (juce::RangedAudioParameter& param, float normalised)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalised);
    param.endChangeGesture();
}

// The value a parameter reads back after being set to a normalised n: the parameter keeps
// its plain value, and the state object denormalises the parameter's normalised value again.
float readBack (const juce::RangedAudioParameter& param, float n)
{
    return param.convertFrom0to1 (param.convertTo0to1 (param.convertFrom0to1 (n)));
}

// With a skewed range that round trip does not always return the very same float. It is
// monotonic, so a search over the floats of 0..1 finds a normalised value that does, and a
// restored value then reads back exactly as it was saved.
float normalisedFor (const juce::RangedAudioParameter& param, float plain)
{
    plain = param.getNormalisableRange().snapToLegalValue (plain);
    const float n = param.convertTo0to1 (plain);
    if (readBack (param, n) == plain)
        return n;

    uint32_t lo = 0, hi = 0;
    const float one = 1.0f;
    std::memcpy (&hi, &one, sizeof (hi));
    auto fromBits = [] (uint32_t bits) { float f; std::memcpy (&f, &bits, sizeof (f)); return f; };
    while (lo < hi)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (readBack (param, fromBits (mid)) < plain)
            lo = mid + 1;
        else
            hi = mid;
    }
    return readBack (param, fromBits (lo)) == plain ? fromBits (lo) : n;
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
    const juce::ScopedLock sl (nameLock);
    entry.name = presetName;
    for (int k = 0; k < 8; ++k)
        entry.labels[k] = macroLabels[k];
    return entry;
}

void VindraProcessor::pushUndo() { undoHistory.push (currentSound()); }

void VindraProcessor::writeValue (juce::RangedAudioParameter& param, float plain)
{
    setAsGesture (param, normalisedFor (param, plain));
}

void VindraProcessor::writeDefaults()
{
    for (auto& id : paramCache.ids)
        if (auto* param = apvts.getParameter (id))
            setAsGesture (*param, param->getDefaultValue());
}

void VindraProcessor::writeProgramValues (const vn::Preset& preset)
{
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
            const float v = (size_t) i < plainOrNaN.size() ? plainOrNaN[(size_t) i] : std::nanf ("");
            if (std::isfinite (v))
                writeValue (*param, v);
            else
                setAsGesture (*param, param->getDefaultValue());
        }
}

void VindraProcessor::publishSound (int program, const juce::String& name, const juce::String (&labels)[8])
{
    currentProgram.exchange (program);
    {
        const juce::ScopedLock sl (nameLock);
        presetName = name;
        for (int k = 0; k < 8; ++k)
            macroLabels[k] = labels[k];
    }
    ++presetSerial;
}

void VindraProcessor::applyPreset (int index)
{
    const auto& programs = bank();
    if (! juce::isPositiveAndBelow (index, (int) programs.size()))
        return;
    const auto& preset = programs[(size_t) index];

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    pushUndo();
    writeProgramValues (preset);

    juce::String labels[8];
    for (int k = 0; k < 8; ++k)
        labels[k] = preset.macroNames[k].isNotEmpty() ? preset.macroNames[k] : "MAKRO " + juce::String (k + 1);
    publishSound (index, preset.name, labels);
}

bool VindraProcessor::undo()
{
    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    vn::UndoEntry entry;
    if (! undoHistory.pop (entry))
        return false;

    std::vector<float> values ((size_t) paramCache.ids.size(), std::nanf (""));
    for (const auto& child : entry.params)
    {
        const int i = paramCache.ids.indexOf (child.getProperty ("id").toString());
        if (i >= 0)
            values[(size_t) i] = (float) (double) child.getProperty ("value");
    }
    writeValues (values);
    publishSound (entry.program, entry.name, entry.labels);
    return true;
}
