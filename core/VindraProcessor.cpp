/*
 * Builds the processor with one stereo output and its parameter state, caches a raw value pointer
 * per parameter id, seeds the random source from the clock and applies factory program 0. Program
 * queries map onto the bank, and the name and labels are copied under nameLock.
 */
#include "VindraProcessor.h"

#include "core/SoundAudition.h"
#include "presets/Preset.h"

VindraProcessor::VindraProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, "VINDRA", vn::createParameters())
{
    // The cache is filled after apvts exists, since every pointer comes from it.
    paramCache.tree = &apvts;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            paramCache.rawById[ranged->getParameterID()] = apvts.getRawParameterValue (ranged->getParameterID());
    paramCache.buildIds();
    paramCache.followMoves();
    seedRandom ((uint32_t) juce::Time::getHighResolutionTicks());

    applyPreset (0);
    {
        const std::lock_guard<std::recursive_mutex> lock (soundLock);
        // Clearing after the first program leaves canUndo() false at start, whatever applyPreset
        // left behind.
        undoHistory.clear();
    }
}

VindraProcessor::~VindraProcessor() = default;

int VindraProcessor::getNumPrograms() { return (int) bank().size(); }

// Reports 0 whenever the stored program is negative.
int VindraProcessor::getCurrentProgram() { return juce::jmax (0, currentProgram.load()); }

void VindraProcessor::setCurrentProgram (int index) { applyPreset (index); }

const juce::String VindraProcessor::getProgramName (int index)
{
    const auto& programs = bank();
    // An index outside the bank gives an empty name.
    return juce::isPositiveAndBelow (index, (int) programs.size()) ? programs[(size_t) index].name : juce::String();
}

bool VindraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;
    const auto& out = layouts.getMainOutputChannelSet();
    // Only mono or stereo main outputs are accepted; a layout without outputs is refused.
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

juce::String VindraProcessor::getPresetName() const
{
    const juce::ScopedLock sl (nameLock);
    return presetName;
}

juce::String VindraProcessor::getMacroLabel (int index) const
{
    const juce::ScopedLock sl (nameLock);
    return juce::isPositiveAndBelow (index, 8) ? macroLabels[index] : juce::String();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VindraProcessor();
}
