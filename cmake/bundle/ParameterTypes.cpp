#include "ParameterTypes.h"
#include "TtlLines.h"

// From the framework's patched LV2 wrapper (cmake/juce-patches).
#include <juce_audio_plugin_client/LV2/juce_LV2ParameterAtomType.h>

namespace bundle
{
namespace
{
// Plain values in a physical or musical unit. Amounts (0..1), the normalised cutoff, the hub
// ratio, counts, beat divisions and the signed step and matrix amounts stay unitless.
const std::map<std::string, std::string> units {
    { "a_okt", "units:oct" },           { "b_okt", "units:oct" },
    { "a_semi", "units:semitone12TET" }, { "b_semi", "units:semitone12TET" }, { "bojning", "units:semitone12TET" },
    { "a_fin", "units:cent" },           { "b_fin", "units:cent" },
    { "amp_a", "units:s" }, { "amp_d", "units:s" }, { "amp_r", "units:s" },
    { "e2_a", "units:s" },  { "e2_d", "units:s" },  { "e2_r", "units:s" },
    { "e3_a", "units:s" },  { "e3_d", "units:s" },  { "e3_r", "units:s" },
    { "lfo1_hast", "units:hz" }, { "lfo2_hast", "units:hz" },
    { "master", "units:db" },
};

/** The type the LV2 wrapper sends the parameter's values in: choices are indices and whole-number
    floats (octave, semitone, voices, steps) take integers, toggles booleans. */
std::string atomRange (const juce::AudioProcessorParameter& parameter)
{
    using juce::lv2_client::ParameterAtomType;
    switch (juce::lv2_client::getParameterAtomType (parameter))
    {
        case ParameterAtomType::boolValue: return "atom:Bool";
        case ParameterAtomType::intValue: return "atom:Int";
        case ParameterAtomType::floatValue: break;
    }
    return "atom:Float";
}
} // namespace

std::map<std::string, HostType> hostTypes (juce::AudioProcessor& processor)
{
    std::map<std::string, HostType> out;
    for (auto* parameter : processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
        {
            const std::string id = withId->paramID.toStdString();
            const auto unit = units.find (id);
            out[id] = { atomRange (*parameter), unit != units.end() ? unit->second : std::string() };
        }
    for (const auto& entry : units)
        expect (out.count (entry.first) == 1, "no parameter " + entry.first + " to give a unit");
    return out;
}
} // namespace bundle
