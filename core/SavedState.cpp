#include "VindraProcessor.h"

#include "core/SoundDocument.h"
#include "core/SoundNames.h"
#include "presets/Preset.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const juce::Identifier presetAttr ("preset"), nameAttr ("namn"), idAttr ("id"), valueAttr ("value");

juce::Identifier labelAttr (int k) { return juce::Identifier ("makronamn" + juce::String (k + 1)); }

/** A number written in the usual way, "nan", "inf" and "-inf" included (those come back as
    non-finite values); anything else (text, trailing junk) fails. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    auto p = trimmed.getCharPointer();
    const double v = juce::CharacterFunctions::readDoubleValue (p);
    if (! p.isEmpty())
        return {};
    return v;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto t = text.trim();
    const auto digits = t.startsWithChar ('-') ? t.substring (1) : t;
    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return {};
    return t.getIntValue();
}
} // namespace

std::unique_ptr<juce::XmlElement> VindraProcessor::createStateXml()
{
    auto state = apvts.copyState();

    // Children in byte order of their ids, so equal sounds always give equal bytes.
    std::vector<juce::ValueTree> children;
    for (const auto& child : state)
        children.push_back (child);
    std::stable_sort (children.begin(), children.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return a.getProperty (idAttr).toString().toStdString() < b.getProperty (idAttr).toString().toStdString(); });
    state.removeAllChildren (nullptr);
    for (auto& child : children)
        state.appendChild (child, nullptr);

    state.setProperty (presetAttr, currentProgram.load(), nullptr);
    const juce::ScopedLock sl (nameLock);
    state.setProperty (nameAttr, presetName, nullptr);
    for (int k = 0; k < 8; ++k)
        state.setProperty (labelAttr (k), macroLabels[k], nullptr);
    return state.createXml();
}

std::optional<VindraProcessor::SoundRecord> VindraProcessor::readSound (const juce::XmlElement& xml) const
{
    if (! xml.hasTagName ("VINDRA"))
        return {};

    SoundRecord sound;
    sound.values.assign ((size_t) paramCache.ids.size(), std::nanf (""));
    for (const auto* child : xml.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute (idAttr);
        const int index = paramCache.ids.indexOf (id);
        auto* param = index >= 0 ? apvts.getParameter (id) : nullptr;
        if (param == nullptr || ! child->hasAttribute (valueAttr))
            continue;
        const auto value = parseNumber (child->getStringAttribute (valueAttr));
        if (! value)
            return {}; // text where a number belongs: the document is not a sound
        // A non-finite number (written by an older version that let a host's NaN through)
        // loses only that value: NaN here makes the parameter take its default.
        const auto& range = param->getNormalisableRange();
        sound.values[(size_t) index] = std::isfinite (*value) ? (float) juce::jlimit ((double) range.start, (double) range.end, *value)
                                                              : std::nanf ("");
    }

    const auto program = parseInteger (xml.getStringAttribute (presetAttr));
    sound.program = program && juce::isPositiveAndBelow (*program, (int) bank().size()) ? *program : -1;
    sound.name = xml.getStringAttribute (nameAttr);
    for (int k = 0; k < 8; ++k)
        sound.labels[k] = xml.getStringAttribute (labelAttr (k));
    return sound;
}

void VindraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    {
        // One hold for parameters, program, name and labels: never parts of two sounds.
        const std::lock_guard<std::recursive_mutex> lock (soundLock);
        xml = createStateXml();
    }
    copyXmlToBinary (*xml, destData);
}

void VindraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Only a complete, shallow document: a cut-off state would otherwise read as a sound with
    // its missing values at their defaults, and a deep one would exhaust the thread's stack.
    const auto xml = vn::parseStateBlob (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> lock (soundLock);
    const auto sound = readSound (*xml);
    if (! sound)
        return;
    writeValues (sound->values);
    // A sound without a program is a randomised or spun program's when its marks lead back to one,
    // else the user's own.
    const int source = sound->program >= 0 ? sound->program : vn::programOfMarkedName (sound->name, bank());
    publishSound (sound->program, source, sound->name, sound->labels);
}
