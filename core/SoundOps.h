#pragma once

#include "engine/Rng.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <utility>
#include <vector>

// The sound operations' own logic, apart from the processor: what "randomise" and "spin" do to
// the parameter values. They work on a draft of plain values; the processor writes back only
// what moved, as change gestures.
namespace vn::soundops
{
/** Plain parameter values as an operation sees them: reads fall through to the parameters until
    a value is set; every set lands on the parameter's range and interval. */
class Draft
{
public:
    explicit Draft (juce::AudioProcessorValueTreeState& parameters) : tree (parameters) {}

    float get (const juce::String& id) const;
    void set (const juce::String& id, float plain);

    /** The value on the parameter's normalised 0..1 scale, and its inverse. */
    float toUnit (const juce::String& id, float plain) const;
    float fromUnit (const juce::String& id, float unit) const;

    /** The parameters whose value differs from the draft's, with the draft's plain value. */
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes() const;

private:
    juce::RangedAudioParameter* param (const juce::String& id) const { return tree.getParameter (id); }

    juce::AudioProcessorValueTreeState& tree;
    std::map<juce::String, float> written;
};

/** True for "allt" and the 17 card keys. */
bool isSection (const juce::String& section);

/** Draws the parameters of one card ("allt": every card) within limits that sound good. Slots
    routed from a macro stay exactly as they are, and what such a slot moves keeps working. */
void randomiseSection (Draft& sound, const juce::String& section, qs::Rng& rng);

/** Moves a freshly applied program: continuous parameters by up to +-amount of their normalised
    range, route depths by up to +-amount of themselves, always within the limits. */
void spinProgram (Draft& sound, float amount, qs::Rng& rng);
} // namespace vn::soundops
