#include "core/UserSounds.h"
#include "core/VindraProcessor.h"
#include "editor/SaveDialog.h"
#include "editor/VindraEditor.h"

#include "test_editor_support.h"

#include <dlfcn.h>

namespace
{
using editortest::utf8;

// The dialog is a real desktop window. The framework looks up a few window-manager atoms only if
// they already exist, and a bare virtual X server without a window manager has none, so the first
// desktop window would fail on WM_STATE. Create them before the framework opens its display, and
// keep this connection open: the server forgets its atoms when its last client leaves.
const bool windowManagerAtoms = []
{
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    void* display = openDisplay != nullptr && internAtom != nullptr ? openDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return false;
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);
    return true;
}();

// A key as the window system delivers it: to the dialog's peer, which hands it to the focused
// field and from there up to the dialog.
void press (SaveDialog& dialog, int keyCode)
{
    ASSERT_NE (dialog.getPeer(), nullptr);
    dialog.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    editortest::pumpMessages();   // the button click and the modal callback both arrive as messages
}

juce::StringArray buttonTexts (const juce::Component& dialog)
{
    juce::StringArray texts;
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

// Stands in for the content panel: it owns the dialog slot, as the panel does.
struct Owner : juce::Component
{
    std::unique_ptr<SaveDialog> dialog;
};

class SaveDialogTest : public editortest::SwedishHome
{
protected:
    void SetUp() override
    {
        SwedishHome::SetUp();
        owner = std::make_unique<Owner>();
        owner->setBounds (0, 0, 400, 300);
    }

    void TearDown() override
    {
        owner.reset();
        SwedishHome::TearDown();
    }

    void open (const juce::String& initialName)
    {
        SaveDialog::Store store;
        store.replaces = [this] (const juce::String& name) { return taken.contains (name) ? name : juce::String(); };
        store.save = [this] (const juce::String& name) { saved.add (name); return saveWorks; };
        store.folder = [] { return utf8 ("~/Musik/Zelmora/VINDRA Presets"); };
        SaveDialog::open (owner->dialog, *owner, initialName, std::move (store));
    }


    static int saveDialogsOnDesktop()
    {
        int n = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            n += dynamic_cast<SaveDialog*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
        return n;
    }

    std::unique_ptr<Owner> owner;
    juce::StringArray saved, taken;
    bool saveWorks = true;
};

TEST_F (SaveDialogTest, OpensModallyWithTheSoundNameAndItsTexts)
{
    for (bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Swedish");
        sprak::lage() = english;
        open (utf8 ("Sjuk Puls"));
        auto* d = owner->dialog.get();
        ASSERT_NE (d, nullptr);

        EXPECT_TRUE (d->isCurrentlyModal());
        EXPECT_TRUE (d->isOnDesktop());
        EXPECT_EQ (d->getName(), english ? "Save sound" : "Spara ljud");
        EXPECT_EQ (buttonTexts (*d), english ? juce::StringArray ("SAVE", "CANCEL") : juce::StringArray ("SPARA", "AVBRYT"));

        auto* field = d->getTextEditor ("namn");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "Sjuk Puls");
        EXPECT_EQ (field->getCaretPosition(), field->getText().length());

        press (*d, juce::KeyPress::escapeKey);
        EXPECT_EQ (owner->dialog, nullptr);
    }
}

TEST_F (SaveDialogTest, ConfirmingHandsOverTheTrimmedNameOnce)
{
    struct Case { const char* typed; const char* arrives; int key; };
    const Case cases[] = {
        { "  Min bas \t ", "Min bas",     juce::KeyPress::returnKey },
        { "Rök",           "Rök",         juce::KeyPress::returnKey },
        { "   ",           "",            juce::KeyPress::returnKey },   // the processor decides about empty names
        { " Ljus\nkväll ", "Ljus\nkväll", juce::KeyPress::returnKey },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        saved.clear();
        open ("Sjuk Puls");
        owner->dialog->getTextEditor ("namn")->setText (utf8 (c.typed));
        press (*owner->dialog, c.key);

        EXPECT_EQ (saved, juce::StringArray (utf8 (c.arrives)));
        EXPECT_EQ (owner->dialog, nullptr);
        EXPECT_EQ (saveDialogsOnDesktop(), 0);
    }
}

TEST_F (SaveDialogTest, ClickingTheButtonsWorksLikeTheKeys)
{
    auto click = [this] (int result)
    {
        for (auto* child : owner->dialog->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getCommandID() == result)
                button->triggerClick();
        editortest::pumpMessages();
    };

    open (" Ett ");
    click (SaveDialog::confirmed);
    EXPECT_EQ (saved, juce::StringArray ("Ett"));
    EXPECT_EQ (owner->dialog, nullptr);

    open ("Tva");
    click (SaveDialog::cancelled);
    EXPECT_EQ (saved, juce::StringArray ("Ett"));
    EXPECT_EQ (owner->dialog, nullptr);
}

TEST_F (SaveDialogTest, EscapeSavesNothing)
{
    open ("Sjuk Puls");
    owner->dialog->getTextEditor ("namn")->setText ("Annat namn");
    press (*owner->dialog, juce::KeyPress::escapeKey);

    EXPECT_TRUE (saved.isEmpty());
    EXPECT_EQ (owner->dialog, nullptr);
    EXPECT_EQ (saveDialogsOnDesktop(), 0);
}

TEST_F (SaveDialogTest, DestroyingTheOwnerDismissesTheDialogWithoutSaving)
{
    open ("Sjuk Puls");
    ASSERT_EQ (saveDialogsOnDesktop(), 1);

    owner.reset();
    EXPECT_EQ (saveDialogsOnDesktop(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    editortest::pumpMessages();   // the cancelled modal state still calls back; it must do nothing
    EXPECT_TRUE (saved.isEmpty());
}

TEST_F (SaveDialogTest, OpeningAgainReplacesTheOpenDialog)
{
    open ("Forsta");
    open ("Andra");
    editortest::pumpMessages();   // the first dialog's cancelled callback must leave the second alone

    ASSERT_NE (owner->dialog, nullptr);
    EXPECT_EQ (saveDialogsOnDesktop(), 1);
    EXPECT_EQ (owner->dialog->getTextEditorContents ("namn"), "Andra");

    press (*owner->dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (saved, juce::StringArray ("Andra"));
}

TEST_F (SaveDialogTest, TheNameFieldHasTheKeysWithTheCaretAfterTheName)
{
    open ("Sjuk Puls");
    editortest::pumpMessages();
    auto* d = owner->dialog.get();
    ASSERT_NE (d, nullptr);
    auto* field = d->getTextEditor ("namn");
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getCaretPosition(), field->getTotalNumChars());
    EXPECT_TRUE (field->getHighlightedRegion().isEmpty());

    // Keys typed at the window land after the name; Return saves what was typed.
    for (auto c : { ' ', '2' })
        d->getPeer()->handleKeyPress (juce::KeyPress (c, 0, (juce::juce_wchar) c));
    press (*d, juce::KeyPress::returnKey);
    EXPECT_EQ (saved, juce::StringArray ("Sjuk Puls 2"));
}

TEST_F (SaveDialogTest, AFailedSaveIsToldAndTheDialogStaysOpen)
{
    for (bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Swedish");
        sprak::lage() = english;
        saved.clear();
        saveWorks = false;
        open ("Min bas");
        press (*owner->dialog, juce::KeyPress::returnKey);

        ASSERT_NE (owner->dialog, nullptr);
        EXPECT_TRUE (owner->dialog->isCurrentlyModal());
        EXPECT_EQ (owner->dialog->notice(), english ? utf8 ("Could not save the sound in ~/Musik/Zelmora/VINDRA Presets.")
                                                    : utf8 ("Kunde inte spara ljudet i ~/Musik/Zelmora/VINDRA Presets."));

        // Once the folder can be written, the same press saves and closes.
        saveWorks = true;
        press (*owner->dialog, juce::KeyPress::returnKey);
        EXPECT_EQ (saved, juce::StringArray ("Min bas", "Min bas"));
        EXPECT_EQ (owner->dialog, nullptr);
    }
}

TEST_F (SaveDialogTest, ATakenNameIsReplacedOnlyAfterAskingFirst)
{
    for (bool english : { false, true })
    {
        SCOPED_TRACE (english ? "English" : "Swedish");
        sprak::lage() = english;
        saved.clear();
        taken = { "Min bas" };
        open ("Min bas");
        press (*owner->dialog, juce::KeyPress::returnKey);
        ASSERT_NE (owner->dialog, nullptr);
        EXPECT_TRUE (saved.isEmpty());
        EXPECT_EQ (owner->dialog->notice(), english ? utf8 ("Replace \"Min bas\"? SAVE again replaces it.")
                                                    : utf8 ("Ersätt \"Min bas\"? SPARA igen ersätter det."));
        press (*owner->dialog, juce::KeyPress::returnKey);
        EXPECT_EQ (saved, juce::StringArray ("Min bas"));
        EXPECT_EQ (owner->dialog, nullptr);
    }

    // Another name after the question: a free one saves at once, the question goes away.
    saved.clear();
    open ("Min bas");
    press (*owner->dialog, juce::KeyPress::returnKey);
    owner->dialog->getTextEditor ("namn")->setText ("Min bas 2");
    editortest::pumpMessages();   // the field tells of a change through the message loop
    EXPECT_TRUE (owner->dialog->notice().isEmpty());
    press (*owner->dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (saved, juce::StringArray ("Min bas 2"));
}

//==============================================================================
// Through the real editor: "SPARA" opens the panel's dialog, confirming writes the sound into the
// user folder, and closing the editor with the dialog open leaves nothing behind.
class SaveFromEditor : public editortest::TempHome
{
protected:
    void SetUp() override
    {
        editortest::TempHome::SetUp();
        proc = std::make_unique<VindraProcessor>();
        proc->applyPreset (150);
        editor = std::make_unique<VindraEditor> (*proc);
    }

    void TearDown() override
    {
        editor.reset();
        proc.reset();
        editortest::TempHome::TearDown();
    }

    SaveDialog* openFromButton()
    {
        auto* panel = editor->getContent();
        panel->saveButton.onClick();
        return panel->saveDialog.get();
    }

    std::unique_ptr<VindraProcessor> proc;
    std::unique_ptr<VindraEditor> editor;
};

TEST_F (SaveFromEditor, ConfirmedNameIsSavedIntoTheUserFolder)
{
    auto* dialog = openFromButton();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("namn"), proc->getPresetName());

    dialog->getTextEditor ("namn")->setText (utf8 ("  Min bas  "));
    press (*dialog, juce::KeyPress::returnKey);

    EXPECT_EQ (editor->getContent()->saveDialog, nullptr);
    EXPECT_TRUE (vn::userSoundFolder().isAChildOf (home));
    EXPECT_TRUE (vn::userSoundFolder().getChildFile ("Min bas.vindra").existsAsFile());
}

TEST_F (SaveFromEditor, AnUnwritableFolderIsToldAndNothingIsWritten)
{
    // "Music" is a file: no folder can be made under it.
    ASSERT_TRUE (home.getChildFile ("Music").replaceWithText ("not a folder"));
    auto* dialog = openFromButton();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("namn")->setText ("Min bas");
    press (*dialog, juce::KeyPress::returnKey);

    ASSERT_EQ (editor->getContent()->saveDialog.get(), dialog);
    EXPECT_FALSE (dialog->notice().isEmpty());
    EXPECT_EQ (home.findChildFiles (juce::File::findFiles, true, "*.vindra").size(), 0);
    EXPECT_EQ (home.getChildFile ("Music").loadFileAsString(), "not a folder");
}

TEST_F (SaveFromEditor, SavingOverAnExistingSoundAsksFirst)
{
    auto* dialog = openFromButton();
    dialog->getTextEditor ("namn")->setText ("Min bas");
    press (*dialog, juce::KeyPress::returnKey);
    const auto file = vn::userSoundFolder().getChildFile ("Min bas.vindra");
    ASSERT_TRUE (file.existsAsFile());
    ASSERT_TRUE (file.replaceWithText ("old"));

    dialog = openFromButton();
    dialog->getTextEditor ("namn")->setText ("Min bas");
    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (editor->getContent()->saveDialog.get(), dialog);

    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (editor->getContent()->saveDialog, nullptr);
    EXPECT_NE (file.loadFileAsString(), "old");
}

// The question names the saved sound that would really be replaced: a name of blanks saves under
// the sound's own name, and a name with a path separator under its safe form.
TEST_F (SaveFromEditor, TheQuestionNamesTheSoundThatWouldBeReplaced)
{
    const auto own = proc->getPresetName();
    struct Case { juce::String typed, taken; };
    const Case cases[] = {
        { "   ", own },
        { "", own },
        { "Min/bas", "Min_bas" },
        { " Min bas ", "Min bas" },
    };

    for (bool english : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE ((english ? "English, typed \"" : "Swedish, typed \"") + c.typed + "\"");
            sprak::laddat() = true;
            sprak::lage() = english;
            const auto file = vn::userSoundFolder().getChildFile (c.taken + ".vindra");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("old"));

            auto* dialog = openFromButton();
            ASSERT_NE (dialog, nullptr);
            dialog->getTextEditor ("namn")->setText (c.typed);
            press (*dialog, juce::KeyPress::returnKey);
            EXPECT_EQ (dialog->notice(), english ? "Replace \"" + c.taken + "\"? SAVE again replaces it."
                                                 : utf8 ("Ersätt \"") + c.taken + utf8 ("\"? SPARA igen ersätter det."));
            EXPECT_EQ (file.loadFileAsString(), "old");

            press (*dialog, juce::KeyPress::returnKey);   // asked once: now it is replaced
            EXPECT_EQ (editor->getContent()->saveDialog, nullptr);
            EXPECT_NE (file.loadFileAsString(), "old");
            proc->applyPreset (150);   // the saved name became the sound's own
        }
}

// The failure names the folder the save really went for: the music folder of the user-directories
// file (a localised one, say), shown from the home folder, or in full outside it.
TEST_F (SaveFromEditor, AFailedSaveNamesTheFolderItTried)
{
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("vindra_music_elsewhere", {}, false);
    struct Case { const char* what; juce::String entry; juce::File music; juce::String shown; };
    const Case cases[] = {
        { "no entry", "", home.getChildFile ("Music"), "~/Music/Zelmora/VINDRA Presets" },
        { "localised", "XDG_MUSIC_DIR=\"$HOME/Musik\"", home.getChildFile ("Musik"), "~/Musik/Zelmora/VINDRA Presets" },
        { "outside the home", "XDG_MUSIC_DIR=\"" + outside.getFullPathName() + "\"", outside,
          outside.getFullPathName() + "/Zelmora/VINDRA Presets" },
    };

    for (bool english : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (english ? " in English" : " in Swedish"));
            sprak::laddat() = true;
            sprak::lage() = english;
            ASSERT_TRUE (writeUserDirs (c.entry + "\n"));
            // "Zelmora" is a file: the user folder cannot be made under it.
            ASSERT_TRUE (c.music.createDirectory());
            ASSERT_TRUE (c.music.getChildFile ("Zelmora").replaceWithText ("not a folder"));

            auto* dialog = openFromButton();
            ASSERT_NE (dialog, nullptr);
            press (*dialog, juce::KeyPress::returnKey);
            ASSERT_EQ (editor->getContent()->saveDialog.get(), dialog);
            EXPECT_EQ (dialog->notice(), (english ? "Could not save the sound in " : "Kunde inte spara ljudet i ") + c.shown + ".");
            press (*dialog, juce::KeyPress::escapeKey);
            c.music.deleteRecursively();
        }
}

TEST_F (SaveFromEditor, EscapeWritesNoFile)
{
    auto* dialog = openFromButton();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, juce::KeyPress::escapeKey);

    EXPECT_EQ (editor->getContent()->saveDialog, nullptr);
    EXPECT_TRUE (vn::userSoundFolder().findChildFiles (juce::File::findFiles, false, "*.vindra").isEmpty());
}

TEST_F (SaveFromEditor, ClosingTheEditorWithTheDialogOpenDoesNotCrash)
{
    ASSERT_NE (openFromButton(), nullptr);
    editor.reset();
    editortest::pumpMessages();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<SaveDialog*> (desktop.getComponent (i)), nullptr);
    EXPECT_TRUE (vn::userSoundFolder().findChildFiles (juce::File::findFiles, false, "*.vindra").isEmpty());

    // The processor outlives its editors: a new one opens and saves normally.
    editor = std::make_unique<VindraEditor> (*proc);
    auto* dialog = openFromButton();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, juce::KeyPress::returnKey);
    EXPECT_EQ (vn::userSoundFolder().findChildFiles (juce::File::findFiles, false, "*.vindra").size(), 1);
}

TEST_F (SaveFromEditor, ALanguageSwitchDismissesTheDialog)
{
    ASSERT_NE (openFromButton(), nullptr);
    editor->getLanguageButton().triggerClick();
    editortest::pumpMessages();

    ASSERT_NE (editor->getContent(), nullptr);
    EXPECT_EQ (editor->getContent()->saveDialog, nullptr);
    EXPECT_TRUE (vn::userSoundFolder().findChildFiles (juce::File::findFiles, false, "*.vindra").isEmpty());
}
} // namespace
