#include "editor/SaveDialog.h"

#include "editor/lang/Sprak.h"

SaveDialog::SaveDialog (juce::Component& associated, const juce::String& initialName)
    : juce::AlertWindow (sprak::trU ("Spara ljud"), sprak::trU ("Vad ska ljudet heta?"),
                         juce::MessageBoxIconType::NoIcon, &associated)
{
    addTextEditor (fieldName, initialName);   // no label; the caret starts at the end
    addButton (sprak::trU ("SPARA"), confirmed, juce::KeyPress (juce::KeyPress::returnKey));
    addButton (sprak::trU ("AVBRYT"), cancelled, juce::KeyPress (juce::KeyPress::escapeKey));
}

SaveDialog::~SaveDialog() = default;

juce::String SaveDialog::typedName() const
{
    return getTextEditorContents (fieldName).trim();
}

void SaveDialog::open (std::unique_ptr<SaveDialog>& slot, juce::Component& owner, const juce::String& initialName,
                       std::function<void (const juce::String&)> save)
{
    slot = std::make_unique<SaveDialog> (owner, initialName);

    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    juce::Component::SafePointer<SaveDialog> safeDialog (slot.get());
    auto* slotInOwner = &slot;

    auto dismissed = [safeOwner, safeDialog, slotInOwner, save = std::move (save)] (int result)
    {
        // The owner is gone (and took the dialog with it), or the dialog was replaced: the
        // dismissal belongs to nobody any more.
        if (safeOwner == nullptr || safeDialog == nullptr)
            return;

        const auto name = safeDialog->typedName();
        slotInOwner->reset();   // the modal manager has finished with it before calling back
        if (result == confirmed && save != nullptr)
            save (name);
    };

    slot->enterModalState (true, juce::ModalCallbackFunction::create (std::move (dismissed)), false);
}
