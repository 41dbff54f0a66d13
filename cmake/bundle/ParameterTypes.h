#pragma once

// How each parameter's value is typed for hosts: the atom type of its plain value, the unit that
// value is in, if any, and the plain values its scale points stand for. All of it comes from the
// plug-in's own parameters; no parameter is named here.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <vector>

namespace bundle
{
/** One labelled value a host may offer: the parameter's text for it and the plain value. */
struct ScalePoint
{
    std::string label;
    long value;
};

struct HostType
{
    std::string range; // "atom:Float", "atom:Int" or "atom:Bool"
    std::string unit;  // an LV2 unit ("units:s"), empty for a unitless value
    std::vector<ScalePoint> scalePoints; // in the order the framework writes them; empty if none
};

/** Parameter id -> host type, for every parameter of the processor. */
std::map<std::string, HostType> hostTypes (juce::AudioProcessor& processor);
} // namespace bundle
