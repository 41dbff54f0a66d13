#pragma once

// Shared by the movement page, step editor and slot row tests: a recorder of everything the
// processor tells its listeners about parameters, and user edits that go through the controls.

#include "core/VindraProcessor.h"
#include "test_param_support.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace motiontest
{
inline std::string idOf (juce::AudioProcessor& proc, int index)
{
    if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[index]))
        return p->paramID.toStdString();
    return "?";
}

using paramtest::plainValue;
using paramtest::setPlain;

// What the host would see: gesture starts, value changes and gesture ends, in order.
struct Recorder : juce::AudioProcessorListener
{
    explicit Recorder (VindraProcessor& p) : proc (p) { proc.addListener (this); }
    ~Recorder() override { proc.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ("set " + idOf (proc, index));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + idOf (proc, index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + idOf (proc, index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Ids of the parameters whose value was set, one entry per parameter, in order of first set.
    std::vector<std::string> setIds() const
    {
        std::vector<std::string> ids;
        for (const auto& e : events)
            if (e.rfind ("set ", 0) == 0 && std::find (ids.begin(), ids.end(), e.substr (4)) == ids.end())
                ids.push_back (e.substr (4));
        return ids;
    }

    VindraProcessor& proc;
    std::vector<std::string> events;
};

inline juce::MouseEvent mouseAt (juce::Component& c, int x, int y, bool rightButton = false, int clicks = 1)
{
    const auto mods = juce::ModifierKeys (rightButton ? juce::ModifierKeys::rightButtonModifier
                                                      : juce::ModifierKeys::leftButtonModifier);
    const auto pos = juce::Point<float> ((float) x, (float) y);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos, now, clicks, false);
}

// User edits through each kind of control; each moves the control away from where it is.
inline void nudge (juce::Slider& s)
{
    s.setValue (s.getValue() >= s.getMaximum() ? s.getMinimum() : s.getMaximum(), juce::sendNotificationSync);
}

inline void nudge (juce::ComboBox& c)
{
    if (c.getNumItems() > 0)
        c.setSelectedItemIndex ((c.getSelectedItemIndex() + 1) % c.getNumItems(), juce::sendNotificationSync);
}

inline void nudge (juce::Button& b)
{
    b.setToggleState (! b.getToggleState(), juce::sendNotificationSync);
}
} // namespace motiontest
