#include "ParameterTypes.h"
#include "TtlLines.h"

#include "core/ParamLayout.h"

// From the framework's patched LV2 wrapper (cmake/juce-patches).
#include <juce_audio_plugin_client/LV2/juce_LV2ParameterAtomType.h>

namespace bundle
{
namespace
{
/** The LV2 name of a unit the layout declares beside a parameter. */
std::string lv2Unit (vn::ParameterUnit unit)
{
    using U = vn::ParameterUnit;
    switch (unit)
    {
        case U::none: return {};
        case U::seconds: return "units:s";
        case U::hertz: return "units:hz";
        case U::octaves: return "units:oct";
        case U::semitones: return "units:semitone12TET";
        case U::cents: return "units:cent";
        case U::decibels: return "units:db";
    }
    return {};
}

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

/** The framework writes a scale point for each step of a discrete parameter (choices and toggles)
    at its normalised value i / (n - 1), though hosts send plain values (0 .. n - 1): each point
    here carries the plain value the parameter's own range gives that step. */
std::vector<ScalePoint> scalePoints (const juce::RangedAudioParameter& parameter)
{
    constexpr int stepLimit = 1000; // the framework writes none from this many steps on
    const int steps = parameter.getNumSteps();
    if (! parameter.isDiscrete() || steps < 2 || steps >= stepLimit)
        return {};
    std::vector<ScalePoint> points;
    for (int i = 0; i < steps; ++i)
    {
        const float normalised = (float) i / (float) (steps - 1);
        points.push_back ({ parameter.getText (normalised, 1024).toStdString(),
                            (long) juce::roundToInt (parameter.convertFrom0to1 (normalised)) });
    }
    return points;
}
} // namespace

std::map<std::string, HostType> hostTypes (juce::AudioProcessor& processor)
{
    std::map<std::string, std::string> units;
    for (const auto& declared : vn::declareParameters())
        units[declared.parameter->getParameterID().toStdString()] = lv2Unit (declared.unit);

    std::map<std::string, HostType> out;
    for (auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            const std::string id = ranged->getParameterID().toStdString();
            const auto unit = units.find (id);
            expect (unit != units.end(), "processor parameter " + id + " not in the layout");
            out[id] = { atomRange (*parameter), unit->second, scalePoints (*ranged) };
        }
    expect (out.size() == units.size(), "the processor has every parameter of the layout");
    return out;
}
} // namespace bundle
