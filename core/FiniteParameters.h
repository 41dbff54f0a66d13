#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vn
{
/** The value a parameter stores for a normalised value a host or a caller hands it: NaN becomes
    0 (the range start, which the engine has always played for a NaN) and an infinity the end it
    points at (the range clamps it there anyway). Finite values pass unchanged. */
float finiteNormalised (float normalised) noexcept;

/** The framework's float, choice and toggle parameters, except that a non-finite value never
    reaches the stored value: the state, the undo history and the host only ever read finite
    values back, whatever a host sends by automation. */
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

private:
    void setValue (float normalised) override;
};

class FiniteChoiceParameter : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

private:
    void setValue (float normalised) override;
};

class FiniteBoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    void setValue (float normalised) override;
};
} // namespace vn
