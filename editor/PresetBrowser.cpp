#include "editor/PresetBrowser.h"

#include "core/UserSounds.h"
#include "core/VindraProcessor.h"
#include "editor/SaveDialog.h"
#include "editor/VindraContent.h"
#include "editor/lang/Sprak.h"
#include "presets/Preset.h"

#include <algorithm>

namespace browser
{
juce::StringArray categoriesOf (const std::vector<vn::Preset>& bank)
{
    juce::StringArray categories;
    for (const auto& preset : bank)
        categories.addIfNotAlreadyThere (preset.category);   // case-sensitive
    return categories;
}

juce::Array<juce::File> listUserSounds (const juce::File& folder)
{
    const juce::String extension (vn::userSoundExtension());
    juce::Array<juce::File> sounds;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName().endsWith (extension))   // case-sensitive, whatever the wildcard does
            sounds.add (f);

    std::sort (sounds.begin(), sounds.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });
    return sounds;
}

juce::String folderAsShown (const juce::File& folder, const juce::File& home)
{
    if (folder.isAChildOf (home))
        return "~/" + folder.getRelativePathFrom (home);
    return folder.getFullPathName();
}
} // namespace browser

//==============================================================================
// Categories are matched by the category box's item id, never by its text: the text is translated
// for display, and the language can change under a panel that is already built.
void VindraContent::fillPresets()
{
    presetBox.clear (juce::dontSendNotification);

    const auto& bank = vn::presets();
    const auto categories = browser::categoriesOf (bank);
    const int shown = categoryBox.getSelectedId() - 1;
    if (! juce::isPositiveAndBelow (shown, categories.size()))
        return;

    const auto& category = categories[shown];
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].category == category)
            presetBox.addItem (bank[i].name, (int) i + 1);

    const int cur = proc.currentProgram.load();
    if (juce::isPositiveAndBelow (cur, (int) bank.size()) && bank[(size_t) cur].category == category)
        presetBox.setSelectedId (cur + 1, juce::dontSendNotification);
}

void VindraContent::syncPresetUi()
{
    const auto& bank = vn::presets();
    const int cur = proc.currentProgram.load();

    if (juce::isPositiveAndBelow (cur, (int) bank.size()))
    {
        const int categoryId = browser::categoriesOf (bank).indexOf (bank[(size_t) cur].category) + 1;
        if (categoryBox.getSelectedId() != categoryId)
        {
            categoryBox.setSelectedId (categoryId, juce::dontSendNotification);
            fillPresets();
        }
        presetBox.setSelectedId (cur + 1, juce::dontSendNotification);
    }
    else
    {
        // No program of its own: the box shows the category of the program the sound was made
        // from, or "EGNA" for the user's own sound, whatever its name; the preset box its name.
        const auto name = proc.getPresetName();
        const int source = proc.sourceProgram.load();
        if (juce::isPositiveAndBelow (source, (int) bank.size()))
        {
            const int categoryId = browser::categoriesOf (bank).indexOf (bank[(size_t) source].category) + 1;
            if (categoryBox.getSelectedId() != categoryId)
            {
                categoryBox.setSelectedId (categoryId, juce::dontSendNotification);
                fillPresets();
            }
        }
        else
        {
            categoryBox.setText (sprak::trU ("EGNA"), juce::dontSendNotification);
            presetBox.clear (juce::dontSendNotification);
        }
        presetBox.setText (sprak::visatNamn (name), juce::dontSendNotification);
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
        return;   // nothing to step to

    const int cur = proc.currentProgram.load();
    if (juce::isPositiveAndBelow (cur, n))
        proc.applyPreset ((cur + delta + n) % n);
    else
        proc.applyPreset (delta > 0 ? 0 : n - 1);
}

void VindraContent::fillUser()
{
    // Listing only: the folder itself is made once the panel is on screen (makeUserFolderOnce).
    userFiles = browser::listUserSounds (vn::userSoundFolder());
    userBox.clear (juce::dontSendNotification);
    for (int i = 0; i < userFiles.size(); ++i)
        userBox.addItem (userFiles[i].getFileNameWithoutExtension(), i + 1);   // ".vindra" keeps its dot
}

void VindraContent::makeUserFolderOnce()
{
    if (userFolderMade)
        return;
    userFolderMade = true;
    vn::userSoundFolder().createDirectory();   // a failure leaves the user box empty, nothing more
}

void VindraContent::userChosen()
{
    const int i = userBox.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (i, userFiles.size()))
        proc.loadUserPreset (userFiles[i]);
    userBox.setSelectedId (0, juce::dontSendNotification);   // back to "EGNA", ready for the same pick
}

void VindraContent::askSave()
{
    // The panel owns the dialog, so closing the editor dismisses it; the callback only runs
    // its save while the panel is still there.
    SaveDialog::Store store;
    store.replaces = [this] (const juce::String& name)
    {
        // Asked by the name the sound is really saved under (an empty name is the sound's own).
        const auto stem = vn::savedSoundStem (name, proc.getPresetName());
        const bool taken = vn::userSoundFolder().getChildFile (stem + vn::userSoundExtension()).existsAsFile();
        return taken ? stem : juce::String();
    };
    store.save = [this] (const juce::String& name) { return proc.saveUserPreset (name); };
    store.folder = []
    {
        return browser::folderAsShown (vn::userSoundFolder(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    };

    // The name as the user sees it, marks in the language in force.
    SaveDialog::open (saveDialog, *this, sprak::visatNamn (proc.getPresetName()), std::move (store));
}
