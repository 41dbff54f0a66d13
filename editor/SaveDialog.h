#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// "Spara ljud": a window of its own with the name field "namn" and the buttons "SPARA" (Return)
// and "AVBRYT" (Escape). It lies outside the editor's component tree, so its texts are translated
// here, when it is made, and it takes the editor's colours itself. It closes only when the sound
// was saved: a failure, or a name that is already taken, is told in the dialog, which stays open.
class SaveDialog : public juce::AlertWindow
{
public:
    enum Result { cancelled = 0, confirmed = 1 };

    // Where the sound goes. The functions receive the typed name without surrounding whitespace.
    struct Store
    {
        // The saved sound that saving under this name would replace, by the name the user box
        // lists it under; empty when none would be.
        std::function<juce::String (const juce::String& name)> replaces;
        std::function<bool (const juce::String& name)> save;     // false when nothing was written
        std::function<juce::String()> folder;                    // where the save went, as the user reads it
    };

    SaveDialog (juce::Component& associated, const juce::String& initialName, Store store);
    ~SaveDialog() override;

    // The text of the name field without surrounding whitespace.
    juce::String typedName() const;

    // What the dialog tells the user under the field (empty when all is well).
    juce::String notice() const { return noticeLabel.getText(); }

    // "SPARA" or Return: asks first before replacing a saved sound, then saves; closes only on success.
    void confirm();

    // Puts a new dialog into `slot` (dismissing one already there) and shows it modally without a
    // modal loop, which a plug-in does not have, with the keyboard in the name field and the caret
    // after the name. `slot` must be a member of `owner`: destroying the owner destroys the dialog,
    // and its pending callback then does nothing.
    static void open (std::unique_ptr<SaveDialog>& slot, juce::Component& owner, const juce::String& initialName, Store store);

    static constexpr const char* fieldName = "namn";

private:
    enum class Notice { none, replace, failed };
    // `what` is the sound that would be replaced, or the folder that could not be written.
    void tell (Notice kind, const juce::String& what = {});
    void focusName();

    Store store;
    juce::Label noticeLabel;
    // The typed name the user was asked about; a second "SPARA" with the same name replaces it.
    juce::String replaceAskedFor;
    bool asked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveDialog)
};
