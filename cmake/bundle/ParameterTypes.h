#pragma once

// How each parameter's value is typed for hosts: the atom type of its plain value and the unit
// that value is in, if any.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>

namespace bundle
{
struct HostType
{
    std::string range; // "atom:Float", "atom:Int" or "atom:Bool"
    std::string unit;  // an LV2 unit ("units:s"), empty for a unitless value
};

/** Parameter id -> host type, for every parameter of the processor. */
std::map<std::string, HostType> hostTypes (juce::AudioProcessor& processor);
} // namespace bundle
