#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vn
{
/** The framework's parameter state object, without the timer that copies parameter values into
    its tree. The framework starts that timer in its constructor, before the parameters and the
    tree exist, and runs it on the message thread, which walked them while the plug-in's wrapper
    was still adding them or already deleting them on the host's thread. Holding the message
    thread across both would mend that, but while an editor is open the message thread runs
    only when the host's UI thread calls the editor's idle function: creating or freeing any
    instance would wait for the host's UI.

    Built in the framework's two steps instead, the object is whole (no parameters, no tree)
    when its timer starts, and the timer is stopped at once, before a parameter is added, and
    never started again. Nothing needs it: the tree is only read through copyState(), which
    copies the values into it under the object's own lock. So no step waits for the message
    thread, and the timer never sees the object half built or dying. */
class ParameterState final : public juce::AudioProcessorValueTreeState
{
public:
    ParameterState (juce::AudioProcessor& owner, const juce::Identifier& treeType,
                    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters);

private:
    /** Runs only if the message thread took up a tick in the instant between the framework
        starting the timer and this class stopping it, and the framework's own callback of that
        tick started it again. Stops it from the message thread, where that is always safe. */
    void timerCallback() override;

    void stopTimer();
};
} // namespace vn
