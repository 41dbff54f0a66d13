#include "editor/SaveDialog.h"

#include "editor/Fonts.h"
#include "editor/PelkColours.h"
#include "editor/lang/Sprak.h"

namespace
{
// Two lines of the message font under the name field.
constexpr int noticeWidth = 280, noticeHeight = 36;

// The palette of the editor's cards: the dialog is a window of its own and does not inherit it.
void paintLikeACard (juce::AlertWindow& w)
{
    w.setColour (juce::AlertWindow::backgroundColourId, PelkColours::panel);
    w.setColour (juce::AlertWindow::textColourId, PelkColours::text);
    w.setColour (juce::AlertWindow::outlineColourId, PelkColours::line2);

    for (auto* child : w.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setColour (juce::TextButton::buttonColourId, PelkColours::raised);
            button->setColour (juce::TextButton::textColourOffId, PelkColours::text);
            button->setColour (juce::ComboBox::outlineColourId, PelkColours::line2);
        }
        else if (auto* field = dynamic_cast<juce::TextEditor*> (child))
        {
            field->setColour (juce::TextEditor::backgroundColourId, PelkColours::raised);
            field->setColour (juce::TextEditor::textColourId, PelkColours::text);
            field->setColour (juce::TextEditor::outlineColourId, PelkColours::line2);
            field->setColour (juce::TextEditor::focusedOutlineColourId, PelkColours::sodium);
            field->setColour (juce::TextEditor::highlightColourId, PelkColours::sodium.withAlpha (0.35f));
            field->setColour (juce::CaretComponent::caretColourId, PelkColours::sodium);
        }
    }
}
} // namespace

SaveDialog::SaveDialog (juce::Component& associated, const juce::String& initialName, Store s)
    : juce::AlertWindow (sprak::trU ("Spara ljud"), sprak::trU ("Vad ska ljudet heta?"),
                         juce::MessageBoxIconType::NoIcon, &associated),
      store (std::move (s))
{
    addTextEditor (fieldName, initialName);   // no label
    addButton (sprak::trU ("SPARA"), confirmed, juce::KeyPress (juce::KeyPress::returnKey));
    addButton (sprak::trU ("AVBRYT"), cancelled, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* field = getTextEditor (fieldName);
    // Typing goes after the name: selecting it all on focus would make the first key replace it.
    field->setSelectAllWhenFocused (false);
    field->onTextChange = [this] { tell (Notice::none); };

    // "SPARA" (and Return, its shortcut) saves first and closes only when that worked.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getCommandID() == confirmed)
                button->onClick = [this] { confirm(); };

    noticeLabel.setSize (noticeWidth, noticeHeight);
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setFont (PelkFonts::bold (13.0f));
    noticeLabel.setMinimumHorizontalScale (0.7f);
    addCustomComponent (&noticeLabel);

    paintLikeACard (*this);
}

SaveDialog::~SaveDialog()
{
    removeCustomComponent (getNumCustomComponents() - 1);
}

juce::String SaveDialog::typedName() const
{
    return getTextEditorContents (fieldName).trim();
}

void SaveDialog::tell (Notice kind, const juce::String& what)
{
    juce::String words;
    if (kind == Notice::replace)
        words = sprak::trU ("Ersätt \"%1\"? SPARA igen ersätter det.").replace ("%1", what);
    else if (kind == Notice::failed)
        words = sprak::trU ("Kunde inte spara ljudet i %1.").replace ("%1", what);

    noticeLabel.setColour (juce::Label::textColourId, kind == Notice::failed ? PelkColours::concrete : PelkColours::sodium);
    noticeLabel.setText (words, juce::dontSendNotification);
    asked = kind == Notice::replace;
    replaceAskedFor = asked ? typedName() : juce::String();
}

void SaveDialog::confirm()
{
    const auto name = typedName();
    if (! (asked && name == replaceAskedFor))
        if (const auto replaced = store.replaces != nullptr ? store.replaces (name) : juce::String(); replaced.isNotEmpty())
        {
            tell (Notice::replace, replaced);
            return;
        }

    if (store.save != nullptr && ! store.save (name))
    {
        tell (Notice::failed, store.folder != nullptr ? store.folder() : juce::String());
        return;
    }

    exitModalState (confirmed);
}

void SaveDialog::focusName()
{
    if (auto* field = getTextEditor (fieldName))
    {
        field->grabKeyboardFocus();
        field->setCaretPosition (field->getTotalNumChars());
    }
}

void SaveDialog::open (std::unique_ptr<SaveDialog>& slot, juce::Component& owner, const juce::String& initialName, Store store)
{
    slot = std::make_unique<SaveDialog> (owner, initialName, std::move (store));

    juce::Component::SafePointer<juce::Component> safeOwner (&owner);
    juce::Component::SafePointer<SaveDialog> safeDialog (slot.get());
    auto* slotInOwner = &slot;

    auto dismissed = [safeOwner, safeDialog, slotInOwner] (int)
    {
        // The owner is gone (and took the dialog with it), or the dialog was replaced: the
        // dismissal belongs to nobody any more.
        if (safeOwner == nullptr || safeDialog == nullptr)
            return;
        slotInOwner->reset();   // the modal manager has finished with it before calling back
    };

    slot->enterModalState (true, juce::ModalCallbackFunction::create (std::move (dismissed)), false);

    // Going modal gives the focus to the first button; the name field takes it back, now and
    // once more after the window system has mapped the new window.
    slot->focusName();
    juce::MessageManager::callAsync ([safeDialog]
    {
        if (safeDialog != nullptr && ! safeDialog->getTextEditor (fieldName)->hasKeyboardFocus (false))
            safeDialog->focusName();
    });
}
