#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// "Spara ljud": a window of its own with the name field "namn" and the buttons "SPARA" (Return)
// and "AVBRYT" (Escape). It lies outside the editor's component tree, so its texts are translated
// here, when it is made.
class SaveDialog : public juce::AlertWindow
{
public:
    enum Result { cancelled = 0, confirmed = 1 };

    SaveDialog (juce::Component& associated, const juce::String& initialName);
    ~SaveDialog() override;

    // The text of the name field without surrounding whitespace.
    juce::String typedName() const;

    // Puts a new dialog into `slot` (dismissing one already there) and shows it modally without a
    // modal loop, which a plug-in does not have. When it is confirmed, `save` receives the trimmed
    // name; when it is cancelled nothing happens. `slot` must be a member of `owner`: destroying
    // the owner destroys the dialog, and its pending callback then does nothing.
    static void open (std::unique_ptr<SaveDialog>& slot, juce::Component& owner, const juce::String& initialName,
                      std::function<void (const juce::String&)> save);

    static constexpr const char* fieldName = "namn";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveDialog)
};
