#include "core/SoundNames.h"
#include "core/UserSounds.h"
#include "core/VindraProcessor.h"
#include "editor/PresetBrowser.h"
#include "editor/VindraContent.h"
#include "presets/Preset.h"

#include "test_editor_support.h"

#include <functional>

namespace
{
using editortest::utf8;

// A panel in a temporary home, built in the language the test asks for and, like the editor
// does, passed through the translation walk once.
class PresetBrowser : public editortest::TempHome
{
protected:
    void SetUp() override
    {
        editortest::TempHome::SetUp();
        proc = std::make_unique<VindraProcessor>();
    }

    void TearDown() override
    {
        panel.reset();
        proc.reset();
        editortest::TempHome::TearDown();
    }

    VindraContent& build (bool english)
    {
        sprak::laddat() = true;
        sprak::lage() = english;
        panel = std::make_unique<VindraContent> (*proc);
        panel->setBounds (0, 0, 1100, 720);
        sprak::oversattAllt (*panel);
        return *panel;
    }

    // The preset box as (id, text) pairs.
    static std::vector<std::pair<int, juce::String>> items (const juce::ComboBox& box)
    {
        std::vector<std::pair<int, juce::String>> out;
        for (int i = 0; i < box.getNumItems(); ++i)
            out.emplace_back (box.getItemId (i), box.getItemText (i));
        return out;
    }

    // What the preset box must hold for a category: its programs in bank order, id = number + 1.
    static std::vector<std::pair<int, juce::String>> programsOf (const juce::String& category)
    {
        std::vector<std::pair<int, juce::String>> out;
        const auto& bank = vn::presets();
        for (size_t i = 0; i < bank.size(); ++i)
            if (bank[i].category == category)
                out.emplace_back ((int) i + 1, bank[i].name);
        return out;
    }

    int categoryId (const char* category) const
    {
        return browser::categoriesOf (vn::presets()).indexOf (utf8 (category)) + 1;
    }

    std::unique_ptr<VindraProcessor> proc;
    std::unique_ptr<VindraContent> panel;
};

TEST_F (PresetBrowser, CategoryIdsFollowTheBankInBothLanguages)
{
    const char* swedish[] = { "INIT", "BAS", "SUB", "SYRA", "LEAD", "STAB", "PAD", "PLOCK", "KLANG", "ATMO", "SEKVENS", "PERK", "FX", "RÖST" };
    const char* english[] = { "INIT", "BASS", "SUB", "ACID", "LEAD", "STAB", "PAD", "PLUCK", "TONE", "ATMO", "SEQUENCE", "PERK", "FX", "VOICE" };

    for (bool inEnglish : { false, true })
    {
        SCOPED_TRACE (inEnglish ? "English" : "Swedish");
        auto& p = build (inEnglish);
        ASSERT_EQ (p.categoryBox.getNumItems(), 14);
        for (int i = 0; i < 14; ++i)
        {
            EXPECT_EQ (p.categoryBox.getItemId (i), i + 1);
            EXPECT_EQ (p.categoryBox.getItemText (i), utf8 ((inEnglish ? english : swedish)[i]));
        }
    }
}

// syncPresetUi: whatever category the box shows, the current program's category, its programs and
// the program itself come up, in either language.
TEST_F (PresetBrowser, SyncShowsTheCurrentProgramsCategoryAndPrograms)
{
    struct Case { int program; const char* category; const char* shownSv; const char* shownEn; size_t count; };
    const Case cases[] = {
        { 0,   "INIT",  "INIT",  "INIT",  1 },
        { 1,   "BAS",   "BAS",   "BASS",  40 },
        { 40,  "BAS",   "BAS",   "BASS",  40 },
        { 60,  "SYRA",  "SYRA",  "ACID",  24 },
        { 150, "PAD",   "PAD",   "PAD",   32 },
        { 296, "RÖST",  "RÖST",  "VOICE", 12 },
    };

    for (bool inEnglish : { false, true })
    {
        auto& p = build (inEnglish);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (inEnglish ? "English, program " : "Swedish, program ") + juce::String (c.program));

            // Start from a category that does not hold the program (PAD, or BAS for a PAD program).
            const int away = categoryId (utf8 (c.category) == "PAD" ? "BAS" : "PAD");
            p.categoryBox.setSelectedId (away, juce::sendNotificationSync);
            proc->applyPreset (c.program);
            p.syncPresetUi();

            EXPECT_EQ (p.categoryBox.getSelectedId(), categoryId (c.category));
            EXPECT_EQ (p.categoryBox.getText(), utf8 (inEnglish ? c.shownEn : c.shownSv));
            EXPECT_EQ (items (p.presetBox), programsOf (utf8 (c.category)));
            EXPECT_EQ (items (p.presetBox).size(), c.count);
            EXPECT_EQ (p.presetBox.getSelectedId(), c.program + 1);
            EXPECT_EQ (p.presetBox.getText(), vn::presets()[(size_t) c.program].name);
        }
    }
}

// A category pick lists that category's programs; it selects the current program only when the
// category holds it, and applies nothing.
TEST_F (PresetBrowser, CategoryPickListsItsProgramsAndAppliesNothing)
{
    struct Case { const char* category; int selectedWhenCurrentIs1; };
    const Case cases[] = {
        { "BAS",  2 },    // holds program 1
        { "SYRA", 0 },
        { "RÖST", 0 },
        { "INIT", 0 },
    };

    for (bool inEnglish : { false, true })
    {
        auto& p = build (inEnglish);
        proc->applyPreset (1);
        p.syncPresetUi();
        const int serial = proc->presetSerial.load();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (inEnglish ? "English, " : "Swedish, ") + utf8 (c.category));
            p.categoryBox.setSelectedId (categoryId (c.category), juce::sendNotificationSync);

            EXPECT_EQ (items (p.presetBox), programsOf (utf8 (c.category)));
            EXPECT_EQ (p.presetBox.getSelectedId(), c.selectedWhenCurrentIs1);
            EXPECT_EQ (proc->currentProgram.load(), 1);
            EXPECT_EQ (proc->presetSerial.load(), serial);
        }
    }
}

// The language is process-wide: another editor can switch it under a panel that is already built.
// The category pick must still list the programs.
TEST_F (PresetBrowser, CategoryPickWorksAfterTheLanguageChangedUnderThePanel)
{
    for (bool builtInEnglish : { false, true })
    {
        SCOPED_TRACE (builtInEnglish ? "built in English" : "built in Swedish");
        auto& p = build (builtInEnglish);
        sprak::lage() = ! builtInEnglish;

        p.categoryBox.setSelectedId (categoryId ("SYRA"), juce::sendNotificationSync);
        EXPECT_EQ (items (p.presetBox), programsOf ("SYRA"));

        proc->applyPreset (1);
        p.syncPresetUi();
        EXPECT_EQ (p.categoryBox.getSelectedId(), categoryId ("BAS"));
        EXPECT_EQ (items (p.presetBox), programsOf ("BAS"));
        EXPECT_EQ (p.presetBox.getSelectedId(), 2);
    }
}

TEST_F (PresetBrowser, PresetPickAppliesThatProgramAndTheBoxesFollow)
{
    auto& p = build (false);
    p.categoryBox.setSelectedId (categoryId ("PAD"), juce::sendNotificationSync);
    p.presetBox.setSelectedId (150 + 1, juce::sendNotificationSync);
    EXPECT_EQ (proc->currentProgram.load(), 150);

    p.timerCallback();
    EXPECT_EQ (p.categoryBox.getText(), "PAD");
    EXPECT_EQ (p.presetBox.getSelectedId(), 151);
}

// "<" and ">" run through the whole bank and wrap at both ends; from a sound that is no factory
// program (a loaded user sound) they start at the matching end.
TEST_F (PresetBrowser, SteppingWrapsAtBothEnds)
{
    const int last = (int) vn::presets().size() - 1;
    ASSERT_EQ (last, 296);

    struct Case { int from; bool next; int expected; const char* expectedCategory; };
    const Case cases[] = {
        { 0,    false, last,     "RÖST" },
        { last, true,  0,        "INIT" },
        { 0,    true,  1,        "BAS" },
        { last, false, last - 1, "RÖST" },
        { 40,   true,  41,       "SUB" },
        { 41,   false, 40,       "BAS" },
        { -1,   true,  0,        "INIT" },
        { -1,   false, last,     "RÖST" },
    };

    auto& p = build (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.next ? " >" : " <"));
        if (c.from >= 0)
            proc->applyPreset (c.from);
        else
            proc->currentProgram = -1;
        p.timerCallback();

        const int serial = proc->presetSerial.load();
        (c.next ? p.nextButton : p.prevButton).onClick();
        EXPECT_EQ (proc->currentProgram.load(), c.expected);
        EXPECT_EQ (proc->presetSerial.load(), serial + 1);

        p.timerCallback();
        EXPECT_EQ (p.categoryBox.getText(), utf8 (c.expectedCategory));
        EXPECT_EQ (p.presetBox.getSelectedId(), c.expected + 1);
    }
}

TEST_F (PresetBrowser, ASoundOutsideTheBankShowsItsNameAndMacroLabels)
{
    auto& p = build (false);
    proc->applyPreset (1);
    p.syncPresetUi();

    {
        const juce::ScopedLock sl (proc->nameLock);
        proc->presetName = utf8 ("Mörk kväll");
        for (auto& label : proc->macroLabels)
            label = {};
        proc->macroLabels[2] = "RUM";
    }
    proc->currentProgram = -1;
    p.syncPresetUi();

    EXPECT_EQ (p.presetBox.getText(), utf8 ("Mörk kväll"));
    EXPECT_EQ (p.presetBox.getSelectedId(), 0);
    EXPECT_EQ (p.macroKnobs[0]->knob.caption, "MAKRO 1");
    EXPECT_EQ (p.macroKnobs[2]->knob.caption, "RUM");
    EXPECT_EQ (p.macroKnobs[7]->knob.caption, "MAKRO 8");
    EXPECT_NE (p.macroKnobs[2]->knob.attachment, nullptr);
}

// The category box follows where the sound came from, never its name: a user's sound reads "EGNA"
// also when it is named like a program, and a saved sound is the user's own from the save on.
TEST_F (PresetBrowser, ASoundWithoutAProgramShowsTheCategoryItCameFrom)
{
    const auto& bank = vn::presets();
    const int bas = programsOf ("BAS").front().first - 1;
    const juce::File userSound = home.getChildFile ("Egen.vindra");
    const juce::File namedAsProgram = home.getChildFile (bank[(size_t) bas].name + ".vindra");
    const juce::File namedAsRandomised = home.getChildFile (bank[(size_t) bas].name + " (slump).vindra");

    // The host saves the session and restores it later.
    auto restored = [&]
    {
        juce::MemoryBlock state;
        proc->getStateInformation (state);
        proc->applyPreset (0);
        proc->setStateInformation (state.getData(), (int) state.getSize());
    };

    struct Case { const char* what; std::function<void()> make; const char* sv; const char* en; };
    const Case cases[] = {
        { "randomised", [&] { proc->applyPreset (bas); proc->randomise ("allt"); }, "BAS", "BASS" },
        { "spun then randomised", [&] { proc->spin (0.35f); proc->randomise ("a"); }, nullptr, nullptr },
        { "user sound", [&] { proc->loadUserPreset (userSound); }, "EGNA", "MINE" },
        { "randomised user sound", [&] { proc->loadUserPreset (userSound); proc->randomise ("allt"); }, "EGNA", "MINE" },
        { "user sound named as a program", [&] { proc->loadUserPreset (namedAsProgram); }, "EGNA", "MINE" },
        { "the same, randomised", [&] { proc->loadUserPreset (namedAsProgram); proc->randomise ("a"); }, "EGNA", "MINE" },
        { "the same, restored", [&] { proc->loadUserPreset (namedAsProgram); restored(); }, "EGNA", "MINE" },
        { "user sound named as a randomised program", [&] { proc->loadUserPreset (namedAsRandomised); }, "EGNA", "MINE" },
        { "randomised, restored", [&] { proc->applyPreset (bas); proc->randomise ("allt"); restored(); }, "BAS", "BASS" },
        { "program saved", [&] { proc->applyPreset (bas); proc->saveUserPreset ("Sparad"); }, "EGNA", "MINE" },
        { "program saved under its own name", [&] { proc->applyPreset (bas); proc->saveUserPreset (""); }, "EGNA", "MINE" },
        { "randomised, saved under its own name", [&] { proc->applyPreset (bas); proc->randomise ("allt"); proc->saveUserPreset (" "); },
          "EGNA", "MINE" },
    };

    // User sounds: one whose name is no program's, one saved under a program's own name, and one
    // under the name a randomised program gets.
    proc->applyPreset (bas);
    ASSERT_TRUE (proc->saveUserPreset ("Egen"));
    ASSERT_TRUE (proc->saveUserPreset (bank[(size_t) bas].name));
    ASSERT_TRUE (proc->saveUserPreset (bank[(size_t) bas].name + " (slump)"));
    for (const auto& file : { userSound, namedAsProgram, namedAsRandomised })
        ASSERT_TRUE (vn::userSoundFolder().getChildFile (file.getFileName()).moveFileTo (file));

    for (const auto& c : cases)
        for (bool english : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (english ? " in English" : " in Swedish"));
            proc->applyPreset (0);
            c.make();
            ASSERT_EQ (proc->currentProgram.load(), -1);

            // The program a spun sound's name leads back to (spin picks its program at random).
            auto source = [&]
            {
                const int program = vn::programOfMarkedName (proc->getPresetName(), bank);
                EXPECT_GE (program, 0);
                return bank[(size_t) juce::jmax (0, program)].category;
            };
            auto expected = [&] { return c.sv != nullptr ? utf8 (english ? c.en : c.sv) : sprak::tr (source()); };
            auto listed = [&]
            {
                if (c.sv == nullptr)
                    return programsOf (source());
                return juce::String (c.sv) == "EGNA" ? std::vector<std::pair<int, juce::String>>() : programsOf (utf8 (c.sv));
            };

            // A panel built now, and one that was open before the change.
            auto& p = build (english);
            EXPECT_EQ (p.categoryBox.getText(), expected());
            EXPECT_EQ (p.presetBox.getText(), sprak::visatNamn (proc->getPresetName()));
            EXPECT_EQ (p.presetBox.getSelectedId(), 0);
            EXPECT_EQ (items (p.presetBox), listed());

            proc->applyPreset (0);
            p.syncPresetUi();
            c.make();
            p.syncPresetUi();
            EXPECT_EQ (p.categoryBox.getText(), expected());
            EXPECT_EQ (p.presetBox.getText(), sprak::visatNamn (proc->getPresetName()));
            EXPECT_EQ (p.presetBox.getSelectedId(), 0);
            EXPECT_EQ (items (p.presetBox), listed());
        }
}

//==============================================================================
class UserBox : public PresetBrowser
{
protected:
    juce::File folder() const { return vn::userSoundFolder(); }

    void touch (const juce::String& relativePath)
    {
        const auto f = folder().getChildFile (relativePath);
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (f.replaceWithText ("<VINDRA/>"));
    }
};

TEST_F (UserBox, ListsTheFolderInCodePointOrder)
{
    ASSERT_TRUE (folder().isAChildOf (home));
    for (auto name : { "b.vindra", "A.vindra", "a.vindra", ".vindra", "C.VINDRA", "d.Vindra", "e.vindra.bak",
                       "under/f.vindra" })
        touch (name);
    ASSERT_TRUE (folder().getChildFile ("mapp.vindra").createDirectory());

    auto& p = build (false);

    const std::vector<std::pair<int, juce::String>> expected { { 1, ".vindra" }, { 2, "A" }, { 3, "a" }, { 4, "b" } };
    EXPECT_EQ (items (p.userBox), expected);
    ASSERT_EQ (p.userFiles.size(), 4);
    EXPECT_EQ (p.userFiles[1], folder().getChildFile ("A.vindra"));
    EXPECT_EQ (p.userBox.getSelectedId(), 0);
    EXPECT_EQ (p.userBox.getTextWhenNothingSelected(), "EGNA");
}

TEST_F (UserBox, FollowsTheMusicFolderOfTheUserDirectoriesFile)
{
    ASSERT_TRUE (home.getChildFile ("Musik").createDirectory());
    ASSERT_TRUE (writeUserDirs ("XDG_MUSIC_DIR=\"$HOME/Musik\"\n"));
    touch ("x.vindra");
    ASSERT_TRUE (folder().isAChildOf (home.getChildFile ("Musik")));

    auto& p = build (false);
    ASSERT_EQ (p.userFiles.size(), 1);
    EXPECT_EQ (p.userBox.getItemText (0), "x");
}

TEST_F (UserBox, AMissingFolderGivesAnEmptyBox)
{
    auto& p = build (false);
    EXPECT_EQ (p.userBox.getNumItems(), 0);
    EXPECT_TRUE (p.userFiles.isEmpty());
}

// The folder is made once the panel reaches the screen (never by a headless build of the editor),
// also when the music folder did not exist. Desktop windows under a bare X server rely on the
// window-manager atoms that test_save_dialog.cpp creates for the whole test binary.
TEST_F (UserBox, TheFolderIsMadeWhenTheEditorReachesTheScreen)
{
    ASSERT_FALSE (home.getChildFile ("Music").exists());
    sprak::laddat() = true;
    sprak::lage() = false;
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> (proc->createEditor());
    EXPECT_FALSE (folder().exists());

    editor->addToDesktop (0);
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (folder(), home.getChildFile ("Music/Zelmora/VINDRA Presets"));
}

TEST_F (UserBox, APickLoadsThatFileAndTheBoxReadsEgnaAgain)
{
    proc->applyPreset (60);
    ASSERT_TRUE (proc->saveUserPreset ("Annat"));
    proc->applyPreset (150);
    ASSERT_TRUE (proc->saveUserPreset ("Min bas"));
    proc->applyPreset (1);

    auto& p = build (false);
    ASSERT_EQ (p.userBox.getNumItems(), 2);

    struct Pick { int id; const char* name; };
    for (const auto& pick : { Pick { 2, "Min bas" }, Pick { 2, "Min bas" }, Pick { 1, "Annat" } })
    {
        SCOPED_TRACE (pick.name);
        ASSERT_EQ (p.userBox.getItemText (pick.id - 1), pick.name);
        const int serial = proc->presetSerial.load();
        p.userBox.setSelectedId (pick.id, juce::sendNotificationSync);

        EXPECT_GT (proc->presetSerial.load(), serial);   // handed over again even when picked twice
        EXPECT_EQ (proc->getPresetName(), pick.name);
        EXPECT_EQ (p.userBox.getSelectedId(), 0);
        EXPECT_TRUE (p.userBox.getText().isEmpty());     // so the box draws "EGNA"

        p.timerCallback();
        EXPECT_EQ (p.presetBox.getText(), pick.name);
    }
}
} // namespace
