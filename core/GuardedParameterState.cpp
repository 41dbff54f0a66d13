#include "GuardedParameterState.h"

namespace vn
{
namespace
{
template <typename Fn>
void withMessageThreadHeld (Fn&& fn)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        fn();
        return;
    }
    // Returns at once on the message thread itself; elsewhere it waits for the message loop.
    const juce::MessageManagerLock lock;
    fn();
}
} // namespace

GuardedParameterState::GuardedParameterState (juce::AudioProcessor& processor, const juce::Identifier& treeType, LayoutFactory createLayout)
{
    withMessageThreadHeld ([&] { state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, treeType, createLayout()); });
}

GuardedParameterState::~GuardedParameterState()
{
    withMessageThreadHeld ([this] { state.reset(); });
}
} // namespace vn
