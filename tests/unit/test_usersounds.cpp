/*
 * Tests how user sounds are found on disk, named, saved and loaded back. Each case makes a
 * TempHome, which the process also sees as its home, so the music-folder lookup reads that home's
 * user-dirs file and every saved file lands below it. ScopedBank installs a known bank, so preset
 * names such as "P 0" and "P 1" are predictable. The path under test runs from findMusicFolder to
 * userSoundFolder, then safeSoundFileStem on the typed name, then saveUserPreset, and finally
 * loadUserPreset in a second processor. The failure cases check that a refused save or a hostile
 * file leaves both the disk and the processor as they were.
 */
#include "common/ThreadCpuClock.h"
#include "common/Watchdog.h"
#include "core/UserSounds.h"
#include "test_state_support.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace statetest;

namespace
{
// Expected preset folder: two fixed child folders below whatever music folder the lookup returned.
// The tests build it themselves rather than asking the code under test.
juce::File presetFolder (const juce::File& music) { return music.getChildFile ("Zelmora").getChildFile ("VINDRA Presets"); }

// Three numbered presets, with macro label 4 of the second holding an ampersand and non-ASCII
// letters. The saved XML must escape these and read them back unchanged. Index 1 is the one
// applyPreset(1) loads later.
std::vector<vn::Preset> namedBank()
{
    auto bank = numberedBank (3);
    bank[1].macroNames[4] = utf8 ("SKIMMER & RÖK");
    return bank;
}
} // namespace

TEST (UserSounds, MusicFolderLookup)
{
    struct Case
    {
        const char* what;
        const char* userDirs; // nullptr: no file
        // Folders created under the home before the lookup; a user-dirs entry only counts when its
        // folder exists.
        std::vector<const char*> folders;
        const char* expected; // relative to home
    };
    // Rules the expectations encode: only the upper-case XDG_MUSIC_DIR key with an '=' and a value
    // anchored at $HOME or ~ is used. Blanks before the key are allowed, quotes of either kind or
    // none are stripped, and CR line endings are tolerated. The first entry whose folder exists
    // wins; anything else falls back to "Music".
    const Case cases[] = {
        { "no user-dirs file", nullptr, {}, "Music" },
        { "quoted $HOME entry", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", { "Musik" }, "Musik" },
        { "entry naming a missing folder", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", {}, "Music" },
        { "first missing, second exists", "XDG_MUSIC_DIR=\"$HOME/Borta\"\nXDG_MUSIC_DIR=\"$HOME/Ljud\"\n", { "Ljud" }, "Ljud" },
        { "leading blanks count", "   \tXDG_MUSIC_DIR=\"$HOME/Musik\"\n", { "Musik" }, "Musik" },
        { "comment does not", "# XDG_MUSIC_DIR=\"$HOME/Musik\"\n", { "Musik" }, "Music" },
        { "single quotes and tilde", "XDG_MUSIC_DIR='~/Musik'\n", { "Musik" }, "Musik" },
        { "unquoted", "XDG_MUSIC_DIR=$HOME/Musik\n", { "Musik" }, "Musik" },
        { "carriage returns", "XDG_DESKTOP_DIR=\"$HOME/Skrivbord\"\r\nXDG_MUSIC_DIR=\"$HOME/Musik\"\r", { "Musik" }, "Musik" },
        { "other keys only", "XDG_DOWNLOAD_DIR=\"$HOME/Musik\"\n", { "Musik" }, "Music" },
        { "no equals sign", "XDG_MUSIC_DIR \"$HOME/Musik\"\n", { "Musik" }, "Music" },
        { "relative path", "XDG_MUSIC_DIR=\"Musik\"\n", { "Musik" }, "Music" },
        { "lower-case key", "xdg_music_dir=\"$HOME/Musik\"\n", { "Musik" }, "Music" },
        { "Swedish folder name", "XDG_MUSIC_DIR=\"$HOME/Låtar\"\n", { "Låtar" }, "Låtar" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh home per case, so folders and user-dirs files cannot leak from one case into the
        // next.
        TempHome home;
        for (auto* f : c.folders)
            home.dir.getChildFile (utf8 (f)).createDirectory();
        if (c.userDirs != nullptr)
            home.writeUserDirs (utf8 (c.userDirs));
        const auto expected = home.dir.getChildFile (utf8 (c.expected));
        EXPECT_EQ (vn::findMusicFolder (home.dir), expected);
        EXPECT_EQ (vn::userSoundFolder (home.dir), presetFolder (expected));
        // The no-argument overload must agree with the explicit-home call, which holds only while
        // TempHome is what the process sees as its home.
        EXPECT_EQ (vn::userSoundFolder(), presetFolder (expected)); // $HOME of the process
        // Lookup is read-only: the preset folder appears only when something is saved.
        EXPECT_FALSE (vn::userSoundFolder (home.dir).exists()); // finding never creates
    }

    TempHome home;
    // A directory standing where the user-dirs file should be must be treated like a missing file,
    // giving "Music" rather than an error.
    home.dir.getChildFile (".config/user-dirs.dirs").createDirectory(); // a folder in place of the file
    EXPECT_EQ (vn::findMusicFolder (home.dir), home.dir.getChildFile ("Music"));
    home.dir.getChildFile ("riktig").createDirectory();
    // A symbolic link named by the entry counts as an existing folder. The result keeps the link's
    // own path and does not resolve it to "riktig".
    ASSERT_TRUE (home.dir.getChildFile ("riktig").createSymbolicLink (home.dir.getChildFile ("länk"), true));
    home.dir.getChildFile (".config/user-dirs.dirs").deleteRecursively();
    home.writeUserDirs (utf8 ("XDG_MUSIC_DIR=\"$HOME/länk\"\n"));
    EXPECT_EQ (vn::findMusicFolder (home.dir), home.dir.getChildFile (utf8 ("länk")));
}

TEST (UserSounds, SafeFileStems)
{
    const std::string long300 (300, 'x');
    juce::String swedish300;
    for (int i = 0; i < 300; ++i)
        swedish300 += utf8 ("å");
    struct Case { juce::String typed, stem; };
    const Case cases[] = {
        { "Mitt ljud", "Mitt ljud" },
        { "  Mitt ljud  ", "Mitt ljud" },
        { "../../x", "___.._x" },
        { "a/b", "a_b" },
        { "/tmp/x", "_tmp_x" },
        { ".hidden", "_hidden" },
        { "..", "__" },
        { "~", "_" },
        { "~/x", "__x" },
        { "~user", "_user" },
        { ".~x", "__x" },
        { "a~b~", "a~b~" },
        { "", "" },
        { "   ", "" },
        { "x\ny\tz", "x_y_z" },
        { "a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i" },
        { utf8 ("Ljud åäö ÅÄÖ → x"), utf8 ("Ljud åäö ÅÄÖ → x") },
        { juce::String (long300), juce::String (std::string (180, 'x')) },
        { swedish300, swedish300.substring (0, 90) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::safeSoundFileStem (c.typed), c.stem) << c.typed;
}

// Parameter: whether a user-dirs file moves the music folder; the save must land in whichever
// folder the lookup picks.
class UserSoundRoundTrip : public ::testing::TestWithParam<bool>
{
};

TEST_P (UserSoundRoundTrip, AllValuesNameAndLabelsComeBack)
{
    const bool withUserDirs = GetParam();
    // Processors made below use namedBank, so a fresh processor starts on "P 0", which undo
    // returns to at the end.
    ScopedBank bank (namedBank());
    TempHome home;
    auto music = home.dir.getChildFile ("Music");
    if (withUserDirs)
    {
        music = home.dir.getChildFile (utf8 ("Min musik"));
        music.createDirectory();
        home.writeUserDirs (utf8 ("XDG_MUSIC_DIR=\"$HOME/Min musik\"\n"));
    }

    VindraProcessor source;
    source.applyPreset (1);
    // Saving happens after scramble, so the file must capture the altered state, not preset 1 as
    // it was loaded.
    scramble (source, 11);
    // Recorded so the save can be shown to raise the serial and the undo history by exactly one
    // each. Renaming the sound is itself an undoable change.
    const int serial = source.presetSerial.load(), entries = source.undoHistory.count();
    ASSERT_TRUE (source.saveUserPreset (utf8 ("Mörk bas")));
    EXPECT_EQ (source.getPresetName(), utf8 ("Mörk bas"));
    EXPECT_EQ (source.presetSerial.load(), serial + 1);
    EXPECT_EQ (source.undoHistory.count(), entries + 1);

    const auto file = presetFolder (music).getChildFile (utf8 ("Mörk bas.vindra"));
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // The XML declaration and the VINDRA root with its preset and name attributes open the file.
    // The ö is written as a numeric character reference.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VINDRA preset=\"1\" namn=\"M&#246;rk bas\""));
    // The whole document is written on one line.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (home.allFiles().size(), withUserDirs ? 2 : 1); // the sound (and the user-dirs file), nothing else

    VindraProcessor target;
    const int targetSerial = target.presetSerial.load();
    target.loadUserPreset (file);
    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_EQ (target.getPresetName(), utf8 ("Mörk bas"));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (target.getMacroLabel (k), source.getMacroLabel (k));
    EXPECT_EQ (target.getMacroLabel (4), utf8 ("SKIMMER & RÖK"));
    // A loaded user sound is not a bank program, so no program is current.
    EXPECT_EQ (target.currentProgram.load(), -1);
    EXPECT_EQ (target.presetSerial.load(), targetSerial + 1);
    // A fresh processor's history holds only the load. Undoing it returns to preset 0, the state
    // the processor was created in.
    EXPECT_EQ (target.undoHistory.count(), 1);

    EXPECT_TRUE (target.undo());
    EXPECT_EQ (target.getPresetName(), "P 0");
    EXPECT_EQ (target.getCurrentProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P (UserSounds, UserSoundRoundTrip, ::testing::Bool());

TEST (UserSounds, HostileNamesStayInsideTheFolder)
{
    ScopedBank bank (namedBank());
    // Existence is recorded first, so the last check catches only a file that a hostile name
    // created outside the folder.
    const auto outside = juce::File ("/tmp/x.vindra");
    const bool outsideExisted = outside.exists();
    struct Case { juce::String typed, expectedStem; };
    // Empty or blank names fall back to the current sound's name, which is "P 1" after
    // applyPreset(1). "." gets the leading-dot rule, and the rest repeat the stem rules through a
    // real save.
    const Case cases[] = {
        { "../../x", "___.._x" },
        { "a/b", "a_b" },
        { "/tmp/x", "_tmp_x" },
        { ".hidden", "_hidden" },
        { "", "P 1" },           // the current sound's name
        { "  ", "P 1" },
        { ".", "_" },
        { "~", "_" },
        { "~/x", "__x" },
        { "~user", "_user" },
        { juce::String (std::string (300, 'y')), juce::String (std::string (180, 'y')) },
        { utf8 ("Klang åäö ÅÄÖ"), utf8 ("Klang åäö ÅÄÖ") },
        { "con\n\t:?*", "con_____" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        TempHome home;
        VindraProcessor p;
        p.applyPreset (1);
        ASSERT_TRUE (p.saveUserPreset (c.typed));
        const auto folder = presetFolder (home.dir.getChildFile ("Music"));
        const auto files = home.allFiles();
        // Exactly one file anywhere under the home, sitting directly in the preset folder.
        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getParentDirectory(), folder);
        EXPECT_EQ (files[0].getFileName(), c.expectedStem + ".vindra");
        // The processor takes on the cleaned stem, not the typed text.
        EXPECT_EQ (p.getPresetName(), c.expectedStem);
    }
    EXPECT_EQ (outside.exists(), outsideExisted);

    // With an empty bank there is no sound name to fall back on, so an empty name is saved as
    // "VINDRA".
    ScopedBank empty ({});
    TempHome home;
    VindraProcessor nameless;
    ASSERT_TRUE (nameless.saveUserPreset (""));
    EXPECT_TRUE (presetFolder (home.dir.getChildFile ("Music")).getChildFile ("VINDRA.vindra").existsAsFile());
}

TEST (UserSounds, SavingReplacesWhollyAndFailsSafely)
{
    ScopedBank bank (namedBank());
    TempHome home;
    const auto folder = presetFolder (home.dir.getChildFile ("Music"));
    VindraProcessor p;
    // Distinct values of the same parameter make the two saves tell apart.
    p.apvts.getParameter ("brus")->setValueNotifyingHost (0.1f);
    ASSERT_TRUE (p.saveUserPreset ("A"));
    const auto file = folder.getChildFile ("A.vindra");
    const auto first = file.loadFileAsString();
    p.apvts.getParameter ("brus")->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (p.saveUserPreset ("A"));
    EXPECT_NE (file.loadFileAsString(), first);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left behind

    // The reload sees the second value, so the replacement was whole and not merged with the first
    // file.
    VindraProcessor q;
    q.loadUserPreset (file);
    EXPECT_FLOAT_EQ (plain (q, "brus"), 0.9f);

    // A folder where the file should go: refused, the folder and its content untouched.
    folder.getChildFile ("B.vindra").createDirectory();
    folder.getChildFile ("B.vindra/inner.txt").replaceWithText ("keep");
    const auto nameBefore = p.getPresetName();
    EXPECT_FALSE (p.saveUserPreset ("B"));
    EXPECT_EQ (folder.getChildFile ("B.vindra/inner.txt").loadFileAsString(), "keep");
    // A failed save leaves the sound's name unchanged.
    EXPECT_EQ (p.getPresetName(), nameBefore);
    // Only A.vindra and the B.vindra directory exist: no partial or temporary file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Root ignores permission bits, so the read-only case cannot fail for it and is skipped.
    if (geteuid() != 0)
    {
        // A folder that cannot be written: the old file survives.
        const auto saved = file.loadFileAsString();
        // 0555 allows reading and listing only, so no new file or temporary can be made in the
        // folder.
        chmod (folder.getFullPathName().toRawUTF8(), 0555);
        p.apvts.getParameter ("brus")->setValueNotifyingHost (0.3f);
        EXPECT_FALSE (p.saveUserPreset ("A"));
        // Permissions are restored before the check, so the folder can be written and removed
        // again even if the check fails.
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (file.loadFileAsString(), saved);
    }

    // A music folder that cannot be created: false, nothing written.
    TempHome blocked;
    // A plain file named Music blocks creating the folder tree below it.
    blocked.dir.getChildFile ("Music").replaceWithText ("a file, not a folder");
    VindraProcessor r;
    EXPECT_FALSE (r.saveUserPreset ("C"));
    // Only the blocking file exists afterwards.
    EXPECT_EQ (blocked.allFiles().size(), 1);
}

TEST (UserSounds, HostileFilesChangeNothing)
{
    ScopedBank bank (namedBank());
    TempHome home;
    VindraProcessor source;
    source.applyPreset (2);
    // A known-good file whose text is the base of the corrupted variants.
    ASSERT_TRUE (source.saveUserPreset ("good"));
    const auto good = presetFolder (home.dir.getChildFile ("Music")).getChildFile ("good.vindra");
    const auto goodText = good.loadFileAsString().toStdString();
    const auto dir = home.dir.getChildFile ("files");
    dir.createDirectory();

    auto write = [&] (const char* name, const void* data, size_t size)
    {
        auto f = dir.getChildFile (name);
        f.replaceWithData (data, size);
        return f;
    };
    auto writeText = [&] (const char* name, const std::string& text) { return write (name, text.data(), text.size()); };
    // Replaces the first occurrence of from; from must occur in goodText, or std::string::replace
    // throws out_of_range.
    auto replaced = [&] (const std::string& from, const std::string& to)
    {
        auto s = goodText;
        s.replace (s.find (from), from.size(), to);
        return s;
    };
    // Cuts out the whole a_det PARAM element, from its start through "/>", so cases can swap or
    // prefix exactly that element.
    const auto aDetAt = goodText.find ("<PARAM id=\"a_det\" value=\"");
    const auto aDet = goodText.substr (aDetAt, goodText.find ("/>", aDetAt) + 2 - aDetAt);

    // 2048 bytes from a fixed seed, so a failure repeats with the same bytes.
    juce::MemoryBlock noise (2048);
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());
    // A name attribute holding bytes that are not valid UTF-8.
    const char notUtf8[] = "<VINDRA namn=\"\xff\xfe\"></VINDRA>";

    struct Case { const char* what; juce::File file; };
    const Case cases[] = {
        { "missing", dir.getChildFile ("missing.vindra") },
        { "empty", write ("empty.vindra", "", 0) },
        { "random bytes", write ("noise.vindra", noise.getData(), noise.getSize()) },
        { "wrong root", writeText ("root.vindra", "<?xml version=\"1.0\"?> <PRESET namn=\"x\"/>") },
        { "text value", writeText ("text.vindra", replaced (aDet, "<PARAM id=\"a_det\" value=\"loud\"/>")) },
        { "truncated", writeText ("cut.vindra", goodText.substr (0, goodText.size() / 2)) },
        { "not UTF-8", writeText ("bytes.vindra", notUtf8) },
        { "a folder", dir.getChildFile ("folder.vindra") },
        { "a saved-state blob", write ("blob.vindra", stateOf (source).getData(), stateOf (source).getSize()) },
        // The framework's reader looped for ever on this one: such a file froze the editor.
        { "an instruction and text inside", writeText ("loop.vindra", replaced (aDet, "<?x?>C" + aDet)) },
        { "text after a comment inside", writeText ("comment.vindra", replaced (aDet, "<!--x-->C" + aDet)) },
    };
    // The "a folder" case only names the path; the directory is made here, before any load.
    dir.getChildFile ("folder.vindra").createDirectory();

    // Each load goes through watchdog.run with a five-second budget.
    testwatch::Watchdog watchdog (std::chrono::seconds (5));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VindraProcessor p;
        p.applyPreset (1);
        // Snapshot of the sound after preset 1. A rejected file must leave it exactly as it was.
        const SoundMark before (p);
        const double start = cpuclock::threadSeconds();
        watchdog.run (c.what, [&] { p.loadUserPreset (c.file); });
        // A one-second bound on this thread's CPU time, much tighter than the watchdog, catches a
        // reader that spins for long and still finishes.
        EXPECT_LT (cpuclock::threadSeconds() - start, 1.0) << "seconds of CPU";
        EXPECT_TRUE (changedNothingSince (before, p));
    }

    // The good file still loads after the hostile ones, so the rejections were not a loader that
    // refuses everything.
    VindraProcessor p; // and the good file still loads
    p.loadUserPreset (good);
    EXPECT_EQ (allValues (p), allValues (source));
    EXPECT_EQ (p.getPresetName(), "good");

    // A non-finite number loses only its own value, which takes the default.
    for (const char* value : { "nan", "-inf", "inf" })
    {
        SCOPED_TRACE (value);
        VindraProcessor q;
        // Only the a_det element carries the non-finite text; every other element is as saved.
        q.loadUserPreset (writeText ("nonfinite.vindra", replaced (aDet, "<PARAM id=\"a_det\" value=\"" + std::string (value) + "\"/>")));
        auto* param = q.apvts.getParameter ("a_det");
        for (auto& id : q.paramCache.ids)
            EXPECT_EQ (plain (q, id), id == "a_det" ? param->convertFrom0to1 (param->getDefaultValue()) : plain (source, id)) << id;
        EXPECT_EQ (q.getPresetName(), "good");
    }
}
