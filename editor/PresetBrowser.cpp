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

int sourceProgramOf (const juce::String& soundName, const std::vector<vn::Preset>& bank)
{
    const auto stem = sprak::utanMarken (soundName);
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name == stem)
            return (int) i;
    return -1;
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
        // No program of its own: the box shows the category the sound came from, or "EGNA" for
        // one of the user's sounds, and the preset box its name.
        const auto name = proc.getPresetName();
        const int source = browser::sourceProgramOf (name, bank);
        if (source >= 0)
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
    store.exists = [this] (const juce::String& name)
    {
        // An empty name is saved under the sound's own name.
        const auto folder = vn::userSoundFolder();
        auto file = vn::userSoundFile (folder, name);
        if (file == juce::File())
            file = vn::userSoundFile (folder, proc.getPresetName());
        return file.existsAsFile();
    };
    store.save = [this] (const juce::String& name) { return proc.saveUserPreset (name); };

    // The name as the user sees it, marks in the language in force.
    SaveDialog::open (saveDialog, *this, sprak::visatNamn (proc.getPresetName()), std::move (store));
}
