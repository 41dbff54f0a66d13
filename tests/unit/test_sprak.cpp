/*
 * Exercises the sprak translation layer: lookups through tr and trU against the kOrdlista table
 * and the karta map, the language code read from locale variables through an injected reader,
 * loading and flipping the stored choice in a per-home settings file, and the oversattAllt walk
 * that rewrites texts across a component tree. The SprakTest fixture gives each test a temporary
 * home and pins LC_ALL, so a locale change anywhere in a test is caught at teardown. Most tests
 * first force the two process-wide flags with setMode, because the tests show that tr only
 * translates when both laddat and lage are true.
 */
#include "editor/DiceButton.h"
#include "editor/PelkLnF.h"
#include "editor/lang/Sprak.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>

namespace
{
using editortest::pumpMessages;
using editortest::utf8;

// Builds a reader that answers from a fixed map instead of the real environment, returning null
// for absent names so the code under test sees them as unset; the map is moved into the lambda, so
// the returned c_str pointers stay valid as long as the reader lives.
sprak::MiljoLasare fakeEnvironment (std::map<std::string, std::string> vars)
{
    return [vars = std::move (vars)] (const char* name) -> const char*
    {
        auto it = vars.find (name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// A temporary home with the process-wide language flags restored (the shared editor fixture), and
// the process locale checked to be unchanged by every test.
class SprakTest : public editortest::TempHome
{
protected:
    // LC_ALL is saved before it is overwritten, so TearDown can restore exactly what the runner
    // had, including its absence.
    void SetUp() override
    {
        // With a locale in the environment that exists everywhere, a setlocale (LC_ALL, "") anywhere
        // below would switch the process to it; every test checks that nothing does.
        if (const char* v = std::getenv ("LC_ALL"))
            savedLcAll = v;
        ::setenv ("LC_ALL", "C.UTF-8", 1);
        // A query only: passing nullptr reads the current locale without switching it, so this
        // records what the process runs in, not what the environment names.
        localeAtStart = std::setlocale (LC_ALL, nullptr);

        // The base setup runs after the snapshot, so anything it does to the locale is also caught
        // by the teardown check.
        TempHome::SetUp();
    }

    void TearDown() override
    {
        // The base teardown runs before the locale comparison, so the check covers it as well.
        TempHome::TearDown();

        EXPECT_EQ (std::string (std::setlocale (LC_ALL, nullptr)), localeAtStart) << "the process locale changed";
        // Puts LC_ALL back, or removes it again, so later tests see the runner's own environment.
        if (savedLcAll)
            ::setenv ("LC_ALL", savedLcAll->c_str(), 1);
        else
            ::unsetenv ("LC_ALL");
    }

    // Writes straight into the two flags through their reference accessors, bypassing laddaOm, so
    // a test can start from any combination, including English chosen but not loaded.
    static void setMode (bool loaded, bool english)
    {
        sprak::laddat() = loaded;
        sprak::lage() = english;
    }

    // The path installningsFil must report under the fixture's home; the tests also use it to
    // plant or read the file directly.
    juce::File settingsFile() const
    {
        return home.getChildFile (".config/Zelmora/QUELLSAL.settings");
    }

    void writeSetting (const juce::String& value) const
    {
        // Built with the same options the code under test uses, so the file is stored in the
        // format laddaOm reads; a failed save is recorded as a fatal failure.
        juce::PropertiesFile file (settingsFile(), sprak::installningar());
        file.setValue ("sprak", value);
        ASSERT_TRUE (file.saveIfNeeded());
    }

    juce::String storedSetting() const
    {
        // The sentinel default tells a missing key apart from a stored empty value.
        juce::PropertiesFile file (settingsFile(), sprak::installningar());
        return file.getValue ("sprak", "<missing>");
    }

    // Empty when LC_ALL was unset at SetUp, which tells TearDown to unset it again.
    std::optional<std::string> savedLcAll;
    // The locale name at SetUp, compared with the one at TearDown.
    std::string localeAtStart;
};

// One lookup: the text passed in and the exact text expected back.
struct TrCase
{
    const char* input;
    const char* expected;
};

TEST_F (SprakTest, TrInEnglishModeFollowsTheTableByteForByte)
{
    setMode (true, true);

    // Keys match whole texts byte for byte: whitespace, letter case and look-alike punctuation all
    // count, so each near-miss here must come back untouched, and a trailing blank that belongs to
    // a key must be present for the key to match.
    const TrCase cases[] = {
        { "Kategori", "Category" },
        { "  Kategori ", "  Category " },          // surrounding whitespace kept exactly
        { "\tKategori\n", "\tCategory\n" },
        { "kategori", "kategori" },                 // no case folding
        { "Okänd text", "Okänd text" },             // not in the table
        { "", "" },
        { "   ", "   " },
        { "BÖJ", "BEND" },
        { "RÖR", "PIPE" },
        { "Steg ", "Step " },                       // the blank belongs to the key
        { "Steg", "Steg" },
        { " Steg", " Steg" },
        { "Makro ", "Macro " },
        { "KLANG", "TONE" },
        { "TON", "TONE" },
        { "QUELLSAL · Zelmora AUDIO", "QUELLSAL · Zelmora AUDIO" },
        { "Nav → A", "Hub → A" },
        { "Nav -> A", "Nav -> A" },
        // Minus sign (U+2212) is the key; the ASCII hyphen is another text.
        { "Mängd: −100 .. +100. Dubbelklick = 0.", "Amount: −100 .. +100. Double-click = 0." },
        { "Mängd: -100 .. +100. Dubbelklick = 0.", "Mängd: -100 .. +100. Dubbelklick = 0." },
        { "golvgaranti: limiter vid −0,3 dBFS", "floor guarantee: limiter at −0.3 dBFS" },
        { "golvgaranti: limiter vid –0,3 dBFS", "golvgaranti: limiter vid –0,3 dBFS" },
        { "golvgaranti: limiter vid -0,3 dBFS", "golvgaranti: limiter vid -0,3 dBFS" },
        // En dash (U+2013) is the key.
        { "1–7 röster per ton.", "1–7 voices per note." },
        { "1-7 röster per ton.", "1-7 röster per ton." },
        { "1−7 röster per ton.", "1−7 röster per ton." },
        { "16 steg i takt · dra för att rita, högerklick = 0", "16 steps in time · drag to draw, right-click = 0" },
        { "Effekterna går också att styra med sladdar: välj CHORUS, DELAY eller REVERB som mål, med en makro, "
          "STEGVERKET, modhjulet eller en LFO som inte startar om som källa.\n\nAllt under –0,3 dBFS släpps igenom "
          "orört. Toppar över det tas av limitern, så VINDRA klipper aldrig i Bitwig.",
          "The effects can also be controlled with patch cables: choose CHORUS, DELAY or REVERB as the target, with a "
          "macro, the STEP SEQ, the mod wheel or a free-running LFO as the source.\n\nEverything below –0.3 dBFS "
          "passes untouched. Peaks above it are caught by the limiter, so VINDRA never clips in your DAW." },
        { "MOLN", "CLOUD" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        // tr takes a juce::String and trU a raw UTF-8 pointer; both must give the same result for
        // every case.
        EXPECT_EQ (sprak::tr (utf8 (c.input)), utf8 (c.expected));
        EXPECT_EQ (sprak::trU (c.input), utf8 (c.expected));
    }
    // A null pointer yields an empty string instead of a lookup.
    EXPECT_EQ (sprak::trU (nullptr), juce::String());
}

TEST_F (SprakTest, TrLeavesTextsUnchangedUnlessEnglishIsLoaded)
{
    // Each of the three combinations other than loaded-and-English must leave texts as they are,
    // including English selected but nothing loaded yet.
    for (auto [loaded, english] : { std::pair { false, false }, { false, true }, { true, false } })
    {
        setMode (loaded, english);
        EXPECT_FALSE (sprak::engelskt());
        EXPECT_EQ (sprak::tr ("Kategori"), "Kategori");
        EXPECT_EQ (sprak::trU ("BÖJ"), utf8 ("BÖJ"));
        EXPECT_EQ (sprak::trU (nullptr), juce::String());
    }
}

TEST_F (SprakTest, TableRowsAreValidUtf8AndTheFirstRowWins)
{
    // The 205 rows of the original table, then the bank's table names and macro labels and the save
    // dialog's notices.
    EXPECT_EQ (sprak::kOrdlistaRader, 214);
    // Each row must be valid, non-empty UTF-8 on both sides, and karta must hold every Swedish key
    // once, mapped to that row's English text, so a repeated key further down cannot replace an
    // earlier translation.
    for (int i = 0; i < sprak::kOrdlistaRader; ++i)
    {
        const auto& row = sprak::kOrdlista[i];
        SCOPED_TRACE (row.svenska);
        // The second argument caps how many bytes isValidString examines.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (row.svenska, 1 << 20));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (row.engelska, 1 << 20));
        EXPECT_GT (std::strlen (row.svenska), 0u);
        EXPECT_GT (std::strlen (row.engelska), 0u);
        EXPECT_EQ (sprak::karta().count (row.svenska), 1u);
        EXPECT_EQ (sprak::karta().at (row.svenska), sprak::kOrdlista[i].engelska) << "a later row overrode an earlier key";
    }
    // The arrows, dashes and minus signs are stored as their UTF-8 bytes.
    EXPECT_EQ (sprak::karta().count ("Nav \xe2\x86\x92 A"), 1u);
    // The literals are split so the digit that follows is not read as part of the preceding hex
    // escape.
    EXPECT_EQ (sprak::karta().count ("1\xe2\x80\x93" "7 r\xc3\xb6ster per ton."), 1u);
    EXPECT_EQ (sprak::karta().count ("M\xc3\xa4ngd: \xe2\x88\x92" "100 .. +100. Dubbelklick = 0."), 1u);
}

TEST_F (SprakTest, StoryRowsFitTheAboutCardsRuns)
{
    // The story is split into three constants around a highlighted word; both the Swedish and the
    // translated forms must keep these boundaries, so the runs join without doubled or missing
    // blanks.
    setMode (true, true);
    // The first part ends with a blank before the highlighted word in both languages.
    EXPECT_TRUE (utf8 (sprak::kHistoriaDel1).endsWithChar (' '));
    EXPECT_TRUE (sprak::trU (sprak::kHistoriaDel1).endsWithChar (' '));
    // The middle part starts with the full stop after that word and carries the paragraph breaks.
    for (auto part : { utf8 (sprak::kHistoriaDel2), sprak::trU (sprak::kHistoriaDel2) })
    {
        EXPECT_TRUE (part.startsWithChar ('.'));
        EXPECT_TRUE (part.endsWith ("\n\n"));
        // Each removed pair shortens the text by two characters, so a difference of 6 means
        // exactly three breaks.
        EXPECT_EQ (part.length() - part.replace ("\n\n", "").length(), 6); // three paragraph breaks
    }
    // The last part is looked up with the blank that follows "VINDRA".
    const auto last = sprak::tr (" " + utf8 (sprak::kHistoriaDel3));
    EXPECT_TRUE (last.startsWith (" is a polyphonic wavetable synthesizer"));
    // Fails if the first part is missing from the table, which would otherwise let the checks
    // above pass on untranslated text.
    EXPECT_NE (sprak::trU (sprak::kHistoriaDel1), utf8 (sprak::kHistoriaDel1));
}

// Runs without the fixture: sprakkod and svenskMiljo take the reader as an argument, so no real
// variable is read or touched.
TEST (SprakLocale, LanguageCodeComesFromTheLocaleEnvironmentInOrder)
{
    struct Case
    {
        std::map<std::string, std::string> env;
        const char* code;
        bool swedish;
    };
    // The cases pin the precedence: a non-empty LC_ALL wins, then LC_MESSAGES, then LANG, and
    // LANGUAGE is used only when those are empty or absent. The code is the text before the first
    // '_', '.', '@' or ':', in its original case, so sv_SE.UTF-8 gives sv; svenskMiljo accepts SV
    // too, so that comparison ignores case.
    const Case cases[] = {
        { {}, "", false },
        { { { "LANG", "sv_SE.UTF-8" } }, "sv", true },
        { { { "LANG", "sv.UTF-8" } }, "sv", true },
        { { { "LANG", "sv@euro" } }, "sv", true },
        { { { "LANG", "SV_se" } }, "SV", true },
        { { { "LANG", "sv" } }, "sv", true },
        { { { "LANG", "en_US.UTF-8" } }, "en", false },
        { { { "LANG", "C" } }, "C", false },
        { { { "LANG", "C.UTF-8" }, { "LANGUAGE", "sv" } }, "C", false },
        { { { "LANGUAGE", "sv:en" } }, "sv", true },
        { { { "LANGUAGE", "en_GB:sv" } }, "en", false },
        { { { "LC_ALL", "sv_FI.UTF-8" }, { "LANG", "en_US.UTF-8" } }, "sv", true },
        { { { "LC_ALL", "en_US.UTF-8" }, { "LC_MESSAGES", "sv_SE" }, { "LANG", "sv_SE" } }, "en", false },
        { { { "LC_ALL", "" }, { "LC_MESSAGES", "sv_SE" }, { "LANG", "en_US" } }, "sv", true },
        { { { "LC_ALL", "" }, { "LC_MESSAGES", "" }, { "LANG", "" }, { "LANGUAGE", "sv" } }, "sv", true },
        { { { "LC_MESSAGES", "de_DE" }, { "LANG", "sv_SE" } }, "de", false },
    };

    for (const auto& c : cases)
    {
        const auto env = fakeEnvironment (c.env);
        SCOPED_TRACE (c.code);
        EXPECT_EQ (sprak::sprakkod (env), juce::String (c.code));
        EXPECT_EQ (sprak::svenskMiljo (env), c.swedish);
    }
    // A null reader gives an empty code rather than a call through it.
    EXPECT_EQ (sprak::sprakkod (nullptr), juce::String());
}

TEST_F (SprakTest, SettingsFileLivesUnderTheHomeFolder)
{
    EXPECT_EQ (sprak::installningsFil(), settingsFile());

    // Without an injected folder it follows HOME, which this fixture points at the temporary folder.
    sprak::sattHemkatalog ({});
    EXPECT_EQ (sprak::installningsFil(), settingsFile());

    // The options shared by laddaOm and the helpers: XML storage, case-sensitive keys, a per-user
    // file and a 3000 ms delay before a deferred save.
    const auto o = sprak::installningar();
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
}

TEST_F (SprakTest, LaddaOmReadsTheSettingsFileAndFallsBackToTheLocale)
{
    // The four states the settings file can be in before a load.
    enum class File { missing, value, garbage, directory };
    struct Case
    {
        File file;
        const char* value;
        bool swedishLocale;
        bool english;
    };
    // Only a stored "en" selects English. An empty value, like a missing, unreadable or blocked
    // file, defers to the locale, where a Swedish locale gives Swedish and any other gives
    // English; any other non-empty value selects Swedish.
    const Case cases[] = {
        { File::missing, "", true, false },
        { File::missing, "", false, true },
        { File::value, "", true, false },
        { File::value, "", false, true },
        { File::value, "en", true, true },
        { File::value, "sv", false, false },
        { File::value, "EN", false, false },      // compared exactly
        { File::value, "fr", false, false },      // any other value selects Swedish
        { File::value, " en", false, false },
        { File::garbage, "", true, false },       // unreadable contents read as empty
        { File::garbage, "", false, true },
        { File::directory, "", true, false },     // a folder in the file's place
        { File::directory, "", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.file) + " '" + c.value + "' swedishLocale=" + juce::String ((int) c.swedishLocale));
        // Removing the whole .config folder gives each case a fresh start, since the directory
        // case would otherwise block the next file from being written.
        home.getChildFile (".config").deleteRecursively();
        auto f = settingsFile();
        switch (c.file)
        {
            case File::missing: break;
            case File::value: writeSetting (c.value); break;
            case File::garbage:
                ASSERT_TRUE (f.getParentDirectory().createDirectory());
                ASSERT_TRUE (f.replaceWithText ("\x01\x02<sprak>en</spr"));
                break;
            case File::directory: ASSERT_TRUE (f.createDirectory()); break;
        }
        // The file's text, or a marker when there is nothing to read, kept to show below that
        // loading left it as it was.
        const auto before = f.exists() && ! f.isDirectory() ? f.loadFileAsString() : juce::String ("<none>");

        // The result must not depend on the flags left by setMode or by an earlier load.
        for (auto [loaded, english] : { std::pair { false, false }, { true, true }, { true, false } })
        {
            setMode (loaded, english);
            sprak::laddaOm (fakeEnvironment ({ { "LANG", c.swedishLocale ? "sv_SE.UTF-8" : "en_US.UTF-8" } }));
            // A load always marks the state as loaded, even when the file could not be used.
            EXPECT_TRUE (sprak::laddat());
            EXPECT_EQ (sprak::lage(), c.english);
            EXPECT_EQ (sprak::engelskt(), c.english);
        }

        // Loading never writes the file.
        EXPECT_EQ (f.exists() && ! f.isDirectory() ? f.loadFileAsString() : juce::String ("<none>"), before);
        // Loading must neither create a missing file nor remove a damaged one.
        EXPECT_EQ (f.exists(), c.file != File::missing);
    }
}

TEST_F (SprakTest, ClickOnTheLanguageButtonFlipsAndStoresTheChoice)
{
    setMode (true, false);
    // No settings folder exists yet, so the first click has to create it.
    ASSERT_FALSE (settingsFile().getParentDirectory().exists());

    sprak::Knapp button;
    int clicks = 0;
    button.onClick = [&] { ++clicks; sprak::vaxla(); };

    button.triggerClick();
    // Lets queued asynchronous work run before the results are read.
    pumpMessages();
    // The counter confirms the click reached the handler exactly once before its effects are
    // checked.
    ASSERT_EQ (clicks, 1);
    EXPECT_TRUE (sprak::engelskt());
    EXPECT_TRUE (settingsFile().existsAsFile()) << "the click creates the folder and saves at once";
    EXPECT_EQ (storedSetting(), "en");

    button.triggerClick();
    pumpMessages();
    EXPECT_FALSE (sprak::engelskt());
    EXPECT_EQ (storedSetting(), "sv");

    // What was stored is what the next editor loads, whatever the locale says.
    sprak::laddaOm (fakeEnvironment ({ { "LANG", "en_US" } }));
    EXPECT_FALSE (sprak::lage());

    // Before any load, the shown language is Swedish, so the first click picks English.
    setMode (false, true);
    // vaxla returns the new English state; from unloaded it also sets laddat, which the next line
    // checks.
    EXPECT_TRUE (sprak::vaxla());
    EXPECT_TRUE (sprak::laddat());
    EXPECT_EQ (storedSetting(), "en");
}

TEST_F (SprakTest, UnwritableSettingsLeaveTheChoiceForTheRunningProcess)
{
    setMode (true, false);
    ASSERT_TRUE (settingsFile().createDirectory());   // a folder where the file should be
    // The flip still takes effect in memory and vaxla still reports English when the file cannot
    // be saved.
    EXPECT_TRUE (sprak::vaxla());
    EXPECT_TRUE (sprak::engelskt());
}

TEST_F (SprakTest, ProcessLocaleIsNeverChanged)
{
    // The fixture puts a real locale in the environment; building and using the editor's pieces
    // must leave the process in the locale the host chose.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    {
        // An empty stored value sends laddaOm to the locale environment, which the fixture has set
        // to a real locale.
        writeSetting ("");
        sprak::laddaOm();
        sprak::lage();

        PelkLnF lnf;
        juce::Component root;
        root.setLookAndFeel (&lnf);
        sprak::Knapp knapp;
        DiceButton dice;
        juce::ComboBox box;
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        juce::TextButton button ("SNURRA");
        box.addItem ("BAS", 1);
        // Each widget gets a size, so the snapshot below paints it with the look-and-feel.
        for (auto* c : std::initializer_list<juce::Component*> { &knapp, &dice, &box, &knob, &button })
        {
            root.addAndMakeVisible (c);
            c->setBounds (0, 0, 60, 30);
        }
        root.setSize (200, 100);
        setMode (true, true);
        // Runs the walk and a flip while English is on, so the translating paths run, not only the
        // skip path.
        sprak::oversattAllt (root);
        sprak::vaxla();
        // Painting into a snapshot runs the drawing code of every child under this look-and-feel.
        juce::ignoreUnused (root.createComponentSnapshot (root.getLocalBounds()));
        root.setLookAndFeel (nullptr);
    }
    const std::string after = std::setlocale (LC_ALL, nullptr);

    EXPECT_EQ (after, before);
}
// A small tree of the kinds the walk treats: a label, buttons with tooltips, combo boxes with a
// selection and without one, a slider with a tooltip, and a nested panel.
struct Tree
{
    // Children are added before their texts are set; the handlers only count, so any notification
    // the walk sends shows up in changes.
    Tree()
    {
        root.addAndMakeVisible (title);
        root.addAndMakeVisible (spin);
        root.addAndMakeVisible (categories);
        root.addAndMakeVisible (empty);
        root.addAndMakeVisible (nested);
        nested.addAndMakeVisible (padded);
        nested.addAndMakeVisible (amount);

        title.setText ("Kategori", juce::dontSendNotification);
        padded.setText (utf8 ("  NIVÅ "), juce::dontSendNotification);
        spin.setTooltip (utf8 ("Slumpa allt, inom gränser som låter bra. Makrona behålls. ÅNGRA tar tillbaka."));
        amount.setTooltip (utf8 ("Mängd: −100 .. +100. Dubbelklick = 0."));

        categories.addSectionHeading ("EGNA");
        categories.addItem ("BAS", 1);
        categories.addItem ("KLICK", 2);
        categories.addSeparator();
        categories.addItem ("Min egen bas", 3);   // not in the table: stays
        categories.addItem (utf8 ("RÖST"), 4);
        // KLICK is selected without notification, so the walk must move the shown text to the
        // translated item while keeping id 2.
        categories.setSelectedId (2, juce::dontSendNotification);
        categories.setTooltip ("Kategori");
        categories.onChange = [this] { ++changes; };

        empty.addItem ("PLOCK", 7);
        // This box has an item but no selection, so its placeholder texts show and must be
        // translated too.
        empty.setTextWhenNothingSelected ("Kategori");
        empty.setTextWhenNoChoicesAvailable (utf8 ("Vad ska ljudet heta?"));
        empty.onChange = [this] { ++changes; };

        title.onTextChange = [this] { ++changes; };
    }

    juce::Component root, nested;
    juce::Label title, padded;
    juce::TextButton spin { "SNURRA" };
    juce::ComboBox categories, empty;
    juce::Slider amount;
    // Counts handler calls; a walk that notifies nothing leaves it at 0.
    int changes = 0;
};

TEST_F (SprakTest, OversattAlltTranslatesStoredTextsAndKeepsSelections)
{
    Tree t;
    setMode (true, true);
    sprak::oversattAllt (t.root);
    pumpMessages();

    EXPECT_EQ (t.title.getText(), "Category");
    // The blanks around the key are kept as they were.
    EXPECT_EQ (t.padded.getText(), "  LEVEL ");
    EXPECT_EQ (t.spin.getButtonText(), "SPIN");
    EXPECT_EQ (t.spin.getTooltip(), "Randomize everything, within limits that sound good. The macros are kept. UNDO takes it back.");
    EXPECT_EQ (t.amount.getTooltip(), utf8 ("Amount: −100 .. +100. Double-click = 0."));
    EXPECT_EQ (t.categories.getTooltip(), "Category");

    // Items keep their ids; the selection stays on the same item, now shown in English.
    const juce::StringArray expectedItems { "BASS", "CLICK", "Min egen bas", "VOICE" };
    ASSERT_EQ (t.categories.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (t.categories.getItemText (i), expectedItems[i]);
    EXPECT_EQ (t.categories.getItemId (3), 4);
    EXPECT_EQ (t.categories.getSelectedId(), 2);
    EXPECT_EQ (t.categories.getText(), "CLICK");

    EXPECT_EQ (t.empty.getSelectedId(), 0);
    EXPECT_EQ (t.empty.getItemText (0), "PLUCK");
    EXPECT_EQ (t.empty.getTextWhenNothingSelected(), "Category");
    EXPECT_EQ (t.empty.getTextWhenNoChoicesAvailable(), "What should the sound be called?");

    EXPECT_EQ (t.changes, 0) << "the walk must not notify change handlers";

    // A second pass changes nothing: no English text is also a Swedish key.
    sprak::oversattAllt (t.root);
    pumpMessages();
    EXPECT_EQ (t.categories.getText(), "CLICK");
    EXPECT_EQ (t.categories.getSelectedId(), 2);
    EXPECT_EQ (t.title.getText(), "Category");
    EXPECT_EQ (t.changes, 0);
}

TEST_F (SprakTest, OversattAlltKeepsTheSelectedItemWhenTwoItemsTranslateAlike)
{
    // User sounds may carry any name; "KLANG" and "TON" both become "TONE".
    juce::ComboBox box;
    box.addItem ("KLANG", 1);
    box.addItem ("TON", 2);
    box.addItem ("Eget ljud", 3);
    int changes = 0;
    box.onChange = [&] { ++changes; };

    // Each round resets the texts to Swedish, since the previous round left them translated, then
    // selects a different id; a selection restored by shown text would land on the first TONE and
    // fail the round for id 2.
    for (int id : { 2, 1, 3 })
    {
        setMode (false, false);
        box.changeItemText (1, "KLANG");
        box.changeItemText (2, "TON");
        box.setSelectedId (id, juce::dontSendNotification);

        setMode (true, true);
        sprak::oversattAllt (box);
        pumpMessages();
        EXPECT_EQ (box.getSelectedId(), id);
        // getItemText is zero-based while the ids start at 1.
        EXPECT_EQ (box.getText(), box.getItemText (id - 1));
    }
    EXPECT_EQ (box.getItemText (0), "TONE");
    EXPECT_EQ (box.getItemText (1), "TONE");
    EXPECT_EQ (changes, 0);

    // A typed text that matches no item is translated as text.
    box.setEditableText (true);
    // Editable text that no item carries leaves no selection, so the walk translates it as plain
    // text.
    box.setText ("Kategori", juce::dontSendNotification);
    sprak::oversattAllt (box);
    EXPECT_EQ (box.getText(), "Category");
    EXPECT_EQ (box.getSelectedId(), 0);
}

TEST_F (SprakTest, OversattAlltDoesNothingOutsideEnglishMode)
{
    // Neither English without a load nor a load in Swedish lets the walk change anything.
    for (auto [loaded, english] : { std::pair { false, true }, { true, false } })
    {
        // A fresh tree each round, so the second mode is not judged on texts the first may have
        // changed.
        Tree t;
        setMode (loaded, english);
        sprak::oversattAllt (t.root);
        EXPECT_EQ (t.title.getText(), "Kategori");
        EXPECT_EQ (t.spin.getButtonText(), "SNURRA");
        EXPECT_EQ (t.categories.getText(), "KLICK");
        EXPECT_EQ (t.empty.getItemText (0), "PLOCK");
    }
}

TEST_F (SprakTest, NoEnglishTextIsAlsoADifferentSwedishKey)
{
    setMode (true, true);
    // Every English text must come back unchanged from tr, which is what keeps a second
    // oversattAllt pass from changing anything.
    for (int i = 0; i < sprak::kOrdlistaRader; ++i)
    {
        const auto english = utf8 (sprak::kOrdlista[i].engelska);
        EXPECT_EQ (sprak::tr (english), english) << sprak::kOrdlista[i].engelska;
    }
}
} // namespace
