#pragma once

#include "engine/Rng.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vn { struct Preset; }

// The sound operations' own logic, apart from the processor: what "randomise" and "spin" do to
// the parameter values. They work on a draft of plain values; the processor writes back only
// what moved, as change gestures.
namespace vn::soundops
{
/** Plain parameter values as an operation sees them: the starting sound (the parameters, or a
    program as applying it would leave them) under what the operation has set. Every set lands
    on the parameter's range and interval. */
class Draft
{
public:
    using Writes = std::map<juce::String, float>;

    explicit Draft (juce::AudioProcessorValueTreeState& parameters) : tree (parameters) {}

    float get (const juce::String& id) const;
    void set (const juce::String& id, float plain);

    /** The starting sound's value, whatever the operation has set. */
    float startValue (const juce::String& id) const;

    /** Starts over from a program: every parameter at its default, then the program's values,
        exactly as applying the program leaves them; nothing set yet. */
    void startFromProgram (const vn::Preset& program);

    /** What the operation has set, and a way back to an earlier state of it. */
    const Writes& writes() const noexcept { return written; }
    void setWrites (Writes w) { written = std::move (w); }

    /** The value on the parameter's normalised 0..1 scale, and its inverse. */
    float toUnit (const juce::String& id, float plain) const;
    float fromUnit (const juce::String& id, float unit) const;

    /** The parameters whose value differs from the draft's, with the draft's plain value. */
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes() const;

private:
    juce::RangedAudioParameter* param (const juce::String& id) const { return tree.getParameter (id); }

    juce::AudioProcessorValueTreeState& tree;
    std::map<juce::String, float> start; // empty: the parameters themselves
    Writes written;
};

/** True for "allt" and the 17 card keys. */
bool isSection (const juce::String& section);

/** Draws the parameters of one card ("allt": every card) within limits that sound good. Slots
    routed from a macro stay exactly as they are, and what such a slot moves keeps working. */
void randomiseSection (Draft& sound, const juce::String& section, qs::Rng& rng);

/** Moves a freshly applied program: continuous parameters by up to +-amount of their normalised
    range, route depths by up to +-amount of themselves, always within the limits. */
void spinProgram (Draft& sound, float amount, qs::Rng& rng);

/** Whether a drafted sound is heard (see SoundAudition.h). */
using Hearing = std::function<bool (const Draft&)>;

/** Draws per operation before the last draw steps back towards its starting sound. */
constexpr int drawsBeforeStepBack = 4;

/** randomiseSection until the result is heard: the first heard of up to drawsBeforeStepBack draws
    (each from the starting sound, with the next numbers of the generator); failing that, the last
    draw with the fewest of its moved parameters back at their starting values that is heard.
    When the starting sound is not heard either, the last draw stays. */
void randomiseHeard (Draft& sound, const juce::String& section, qs::Rng& rng, const Hearing& heard);

/** Picks a program of `programs` (not empty) and spins it until the result is heard, in the
    same way; when the picked program is not heard even unmoved, the next program in the list
    that is. Returns the program's index; `sound` holds the spun program. */
size_t spinHeard (Draft& sound, const std::vector<vn::Preset>& programs, float amount, qs::Rng& rng, const Hearing& heard);
} // namespace vn::soundops
