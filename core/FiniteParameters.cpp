#include "FiniteParameters.h"

#include <cmath>

namespace vn
{
namespace
{
// The framework keeps both setValue and the stored value private, and a call to its setValue
// from here would dispatch back to the override. An explicit instantiation is exempt from
// access checks, so it can hand out a pointer to the stored value; each setValue below then
// does exactly what the framework's does, with the value made finite first.
template <typename Tag, typename Tag::Type member>
struct ExposeStoredValue
{
    friend typename Tag::Type storedValue (Tag) { return member; }
};

struct FloatValue { using Type = std::atomic<float> juce::AudioParameterFloat::*; friend Type storedValue (FloatValue); };
struct ChoiceValue { using Type = std::atomic<float> juce::AudioParameterChoice::*; friend Type storedValue (ChoiceValue); };
struct BoolValue { using Type = std::atomic<float> juce::AudioParameterBool::*; friend Type storedValue (BoolValue); };

template struct ExposeStoredValue<FloatValue, &juce::AudioParameterFloat::value>;
template struct ExposeStoredValue<ChoiceValue, &juce::AudioParameterChoice::value>;
template struct ExposeStoredValue<BoolValue, &juce::AudioParameterBool::value>;
} // namespace

float finiteNormalised (float normalised) noexcept
{
    if (std::isnan (normalised))
        return 0.0f;
    if (std::isinf (normalised))
        return normalised > 0.0f ? 1.0f : 0.0f;
    return normalised;
}

void FiniteFloatParameter::setValue (float normalised)
{
    this->*storedValue (FloatValue {}) = convertFrom0to1 (finiteNormalised (normalised));
    valueChanged (get());
}

void FiniteChoiceParameter::setValue (float normalised)
{
    this->*storedValue (ChoiceValue {}) = convertFrom0to1 (finiteNormalised (normalised));
    valueChanged (getIndex());
}

void FiniteBoolParameter::setValue (float normalised)
{
    this->*storedValue (BoolValue {}) = finiteNormalised (normalised);
    valueChanged (get());
}
} // namespace vn
