#include "ParameterState.h"

namespace vn
{
ParameterState::ParameterState (juce::AudioProcessor& owner, const juce::Identifier& treeType,
                                std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters)
    : juce::AudioProcessorValueTreeState (owner, nullptr)
{
    stopTimer();
    for (auto& parameter : parameters)
        createAndAddParameter (std::move (parameter));
    state = juce::ValueTree (treeType);
}

void ParameterState::timerCallback()
{
    stopTimer();
}

void ParameterState::stopTimer()
{
    // The timer is a private base of the framework's class; a C-style cast is the conversion the
    // language allows to an inaccessible base.
    ((juce::Timer&) *this).stopTimer();
}
} // namespace vn
