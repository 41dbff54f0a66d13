#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How a plain value travels through a parameter and the state object, so that what is written
// reads back as it was meant.
namespace vn
{
/** The plain value a parameter reads back after being set to a normalised n: the parameter keeps
    its plain value, and the state object denormalises the parameter's normalised value again. */
float readBack (const juce::RangedAudioParameter& param, float normalised);

/** A normalised value that reads back as exactly `plain` (snapped to the parameter's range and
    interval) wherever one exists. */
float normalisedFor (const juce::RangedAudioParameter& param, float plain);
} // namespace vn
