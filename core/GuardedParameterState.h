#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vn
{
/** Owns the framework's parameter state object and builds and frees it while the message thread
    is held. The object starts a timer in its constructor, before its parameters and tree exist,
    and the timer walks both on the message thread; the plug-in framework creates and deletes
    processors on the host's thread without holding that thread. Holding it across both makes
    the timer see either no object or a whole one. Without a message manager no timer can run,
    and the object is built and freed as it is. */
class GuardedParameterState
{
public:
    using LayoutFactory = juce::AudioProcessorValueTreeState::ParameterLayout (*)();

    GuardedParameterState (juce::AudioProcessor& processor, const juce::Identifier& treeType, LayoutFactory createLayout);
    ~GuardedParameterState();

    juce::AudioProcessorValueTreeState& get() noexcept { return *state; }

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;

    JUCE_DECLARE_NON_COPYABLE (GuardedParameterState)
};
} // namespace vn
