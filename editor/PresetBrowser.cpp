#include "editor/PresetBrowser.h"

#include "core/UserSounds.h"
#include "core/VindraProcessor.h"
#include "editor/VindraContent.h"
#include "editor/lang/Sprak.h"
#include "presets/Preset.h"

namespace browser
{
juce::File userFolder()
{
    return vn::userSoundFolder();
}

juce::Array<juce::File> listUserSounds (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    juce::Array<juce::File> sounds;
    for (const auto& f : files)
        if (f.getFileName().endsWith (vn::userSoundExtension()))   // case-sensitive, unlike the wildcard
            sounds.add (f);

    std::sort (sounds.begin(), sounds.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });
    return sounds;
}
} // namespace browser

//==============================================================================
void VindraContent::fillPresets()
{
    presetBox.clear (juce::dontSendNotification);
    const auto shown = categoryBox.getText();
    const auto& bank = vn::presets();

    for (size_t i = 0; i < bank.size(); ++i)
        if (sprak::tr (bank[i].category) == shown)
            presetBox.addItem (bank[i].name, (int) i + 1);

    const int cur = proc.currentProgram.load();
    if (juce::isPositiveAndBelow (cur, (int) bank.size()) && sprak::tr (bank[(size_t) cur].category) == shown)
        presetBox.setSelectedId (cur + 1, juce::dontSendNotification);
}

void VindraContent::syncPresetUi()
{
    const auto& bank = vn::presets();
    const int cur = proc.currentProgram.load();

    if (juce::isPositiveAndBelow (cur, (int) bank.size()))
    {
        const auto category = sprak::tr (bank[(size_t) cur].category);
        if (categoryBox.getText() != category)
        {
            categoryBox.setText (category, juce::dontSendNotification);
            fillPresets();
        }
        presetBox.setSelectedId (cur + 1, juce::dontSendNotification);
    }
    else
    {
        presetBox.setText (proc.getPresetName(), juce::dontSendNotification);
    }

    for (int k = 0; k < 8; ++k)
    {
        auto caption = proc.getMacroLabel (k);
        if (caption.isEmpty())
            caption = "MAKRO " + juce::String (k + 1);
        macroKnobs[(size_t) k]->knob.attach (proc.apvts, "makro" + juce::String (k + 1), caption);
    }
}

void VindraContent::presetChosen()
{
    const int id = presetBox.getSelectedId();
    if (id > 0)
        proc.applyPreset (id - 1);
}

void VindraContent::stepPreset (int delta)
{
    const int n = (int) vn::presets().size();
    if (n == 0)
        return;

    const int cur = proc.currentProgram.load();
    if (juce::isPositiveAndBelow (cur, n))
        proc.applyPreset ((cur + delta + n) % n);
    else
        proc.applyPreset (delta > 0 ? 0 : n - 1);
}

void VindraContent::fillUser()
{
    // Listing only: the folder itself is made once the panel is on screen (makeUserFolderOnce).
    userFiles = browser::listUserSounds (browser::userFolder());
    userBox.clear (juce::dontSendNotification);
    for (int i = 0; i < userFiles.size(); ++i)
        userBox.addItem (userFiles[i].getFileNameWithoutExtension(), i + 1);
}

void VindraContent::makeUserFolderOnce()
{
    if (userFolderMade)
        return;
    userFolderMade = true;
    browser::userFolder().createDirectory();   // a failure leaves the user box empty, nothing more
}

void VindraContent::userChosen()
{
    const int i = userBox.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (i, userFiles.size()))
        proc.loadUserPreset (userFiles[i]);
    userBox.setSelectedId (0, juce::dontSendNotification);
}

void VindraContent::askSave()
{
    auto* dialog = new juce::AlertWindow (sprak::tr ("Spara ljud"), sprak::tr ("Vad ska ljudet heta?"),
                                          juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("namn", proc.getPresetName());
    if (auto* editor = dialog->getTextEditor ("namn"))
        editor->moveCaretToEnd();
    dialog->addButton (sprak::tr ("SPARA"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (sprak::tr ("AVBRYT"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<VindraContent> safeThis (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, dialog] (int result)
    {
        // The dialog is deleted only after this callback has run.
        if (result == 1 && safeThis != nullptr)
            safeThis->proc.saveUserPreset (dialog->getTextEditorContents ("namn").trim());
    }), true);
}
