/*
 * Tests the processor's saved-state blob: its framing and exact XML text after construction, the
 * escaping of program names and macro labels, round trips at the longest names and through the
 * save dialog, exact restores that raise presetSerial without adding undo, and a table of
 * malformed blobs. Each test installs a bank through ScopedBank before building processors, then
 * uses the support helpers to read the XML text out of a blob, restore it into another processor
 * and compare parameter values and identities.
 */
#include "core/SoundDocument.h"
#include "test_state_support.h"

#include <functional>

using namespace statetest;

namespace
{
// Three numbered programs, the second given a name and a macro label with non-ASCII letters and an
// ampersand, so escaping runs wherever program 1 is used.
std::vector<vn::Preset> labelledBank()
{
    auto bank = numberedBank (3);
    bank[1].name = utf8 ("Mörk & rå");
    bank[1].macroNames[2] = utf8 ("RYMD");
    return bank;
}

// Frames XML text as a blob: a 4-byte magic, the 4-byte text length, the text and a terminating
// zero byte, so a 10-byte text gives 19 bytes; the magic argument lets a case forge a wrong
// header.
juce::MemoryBlock blobOfText (const std::string& xml, uint32_t magic = 0x21324356)
{
    juce::MemoryBlock block;
    // false makes the stream write from the start of block instead of appending to its contents.
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    // Flushing makes the written bytes part of block before it is returned.
    out.flush();
    return block;
}

std::string replaceAll (std::string s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: replacing a with ab in aa gives abab.
    for (size_t at = s.find (from); at != std::string::npos; at = s.find (from, at + to.size()))
        s.replace (at, from.size(), to);
    return s;
}
} // namespace

TEST (SavedState, FramingOrderAndContentAfterConstruction)
{
    ScopedBank bank (labelledBank());
    VindraProcessor p;
    const auto blob = stateOf (p);
    expectWellFormed (blob);

    const auto text = xmlTextOf (blob);
    // The attribute order is fixed: preset, name, then the eight macro labels in order, with the
    // first child a_det.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VINDRA preset=\"0\" namn=\"P 0\" makronamn1=\"M1 of 0\" "
                             "makronamn2=\"MAKRO 2\" makronamn3=\"MAKRO 3\" makronamn4=\"MAKRO 4\" makronamn5=\"MAKRO 5\" "
                             "makronamn6=\"MAKRO 6\" makronamn7=\"MAKRO 7\" makronamn8=\"MAKRO 8\"><PARAM id=\"a_det\" value=\"";
    EXPECT_EQ (text.substr (0, head.size()), head);
    // The last child is steg_takt, which fixes the children's order at both ends.
    const std::string tail = "<PARAM id=\"steg_takt\" value=\"2.0\"/></VINDRA>";
    EXPECT_EQ (text.substr (text.size() - tail.size()), tail);

    // Values are the program's, or defaults where the program sets none.
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (xml->getChildByAttribute ("id", "a_pos")->getStringAttribute ("value"), "0.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "makro2")->getStringAttribute ("value"), "0.5");
    EXPECT_EQ (xml->getChildByAttribute ("id", "brus")->getStringAttribute ("value"), "0.0");

    // The live tree never carries the extra attributes.
    EXPECT_EQ (p.apvts.state.getNumProperties(), 0);
    // 156 children; a restore must keep this same count, as RestoreIsExactAndAnnouncedWithoutUndo
    // checks.
    EXPECT_EQ (p.apvts.state.getNumChildren(), 156);
}

TEST (SavedState, EscapingOfNamesAndLabels)
{
    struct Case { const char* raw; const char* written; };
    // Markup characters become named entities; non-ASCII letters, the backtick, caret, newline and
    // tab become decimal references, for example å as &#229;; the apostrophe, letters, digits and
    // the listed punctuation are written as they are.
    const Case cases[] = {
        { "&", "&amp;" }, { "\"", "&quot;" }, { "<", "&lt;" }, { ">", "&gt;" }, { "å", "&#229;" }, { "Ö", "&#214;" },
        { "`", "&#96;" }, { "^", "&#94;" }, { "\n", "&#10;" }, { "\t", "&#9;" }, { "→", "&#8594;" }, { "'", "'" },
        { "a-z 0_9/!", "a-z 0_9/!" },
    };
    std::vector<vn::Preset> programs;
    for (const auto& c : cases)
    {
        auto prog = numberedProgram ((int) programs.size());
        // The letters on each side let the check find the escaped text inside the name attribute.
        prog.name = "x" + utf8 (c.raw) + "y";
        prog.macroNames[7] = utf8 (c.raw);
        programs.push_back (prog);
    }
    ScopedBank bank (programs);
    VindraProcessor p, q;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].raw);
        p.applyPreset ((int) i);
        const auto blob = stateOf (p);
        expectWellFormed (blob);
        const auto text = xmlTextOf (blob);
        EXPECT_NE (text.find (std::string ("namn=\"x") + cases[i].written + "y\""), std::string::npos) << text.substr (0, 200);
        EXPECT_NE (text.find (std::string ("makronamn8=\"") + cases[i].written + "\""), std::string::npos);

        // Restoring into q must give back the raw texts, so each escape reads back to its letter.
        restore (q, blob);
        EXPECT_EQ (q.getPresetName(), programs[i].name);
        EXPECT_EQ (q.getMacroLabel (7), programs[i].macroNames[7]);
    }
}

TEST (SavedState, TheLongestNamesComeBackWhole)
{
    // Each name and label as long as a document may hold, of the letters the writer makes
    // longest: each one a reference, up to ten bytes.
    const char* letters[] = { "&", "\"", "<", ">", "`", "\t", "\n", "å", "→", "\xf4\x8f\xbf\xbf" };
    auto longest = [&] (int shift)
    {
        juce::String s;
        // maxSoundValueLength letters per text, cycling through the list; each shift starts the
        // cycle at a different letter, so the nine texts differ.
        for (int i = 0; i < vn::maxSoundValueLength; ++i)
            s += utf8 (letters[(size_t) (i + shift) % std::size (letters)]);
        return s;
    };
    auto program = numberedProgram (0);
    program.name = longest (0);
    for (int k = 0; k < 8; ++k)
        program.macroNames[k] = longest (k + 1);
    ScopedBank bank ({ program });

    VindraProcessor p, q;
    p.applyPreset (0);
    const auto blob = stateOf (p);
    expectWellFormed (blob);
    EXPECT_LT (blob.getSize(), vn::maxSoundDocumentBytes / 8); // the largest a save writes, with room to spare
    restore (q, blob);
    EXPECT_EQ (q.getPresetName(), program.name);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (q.getMacroLabel (k), program.macroNames[k]) << k;
    // Writing the restored state again gives the same bytes, so nothing was cut or escaped
    // differently.
    EXPECT_EQ (stateOf (q), blob);
}

TEST (SavedState, EveryNameTheSaveDialogTakesComesBack)
{
    TempHome home;
    ScopedBank bank (labelledBank());
    // Typed names longer than a file name may be, of the letters the writer makes longest.
    for (const char* letter : { "&", "<", "`", "å", "\xf4\x8f\xbf\xbf", "a" })
    {
        SCOPED_TRACE (letter);
        juce::String typed;
        // 400 copies of the letter; the name that comes back is compared with what p holds after
        // the save, not with typed.
        for (int i = 0; i < 400; ++i)
            typed += utf8 (letter);
        VindraProcessor p, q;
        ASSERT_TRUE (p.saveUserPreset (typed));
        const auto blob = stateOf (p);
        restore (q, blob);
        EXPECT_EQ (q.getPresetName(), p.getPresetName());
        EXPECT_EQ (stateOf (q), blob);
    }
}

TEST (SavedState, RestoreIsExactAndAnnouncedWithoutUndo)
{
    ScopedBank bank (labelledBank());
    // Five seeds give five different scrambled states of program 1.
    for (int seed = 1; seed <= 5; ++seed)
    {
        VindraProcessor source, target;
        source.applyPreset (1);
        scramble (source, seed);
        const auto blob = stateOf (source);

        // Read before the restore, which must raise presetSerial by exactly one, add no undo step
        // and leave the live tree without properties.
        const int serial = target.presetSerial.load();
        restore (target, blob);
        EXPECT_EQ (stateOf (target), blob) << seed;
        EXPECT_EQ (allValues (target), allValues (source));
        EXPECT_TRUE (identityOf (target) == identityOf (source));
        EXPECT_EQ (target.getCurrentProgram(), 1);
        EXPECT_EQ (target.presetSerial.load(), serial + 1);
        EXPECT_FALSE (target.canUndo());
        EXPECT_EQ (target.apvts.state.getNumProperties(), 0);
        EXPECT_EQ (target.apvts.state.getNumChildren(), 156);
    }
}

TEST (SavedState, HostileRestores)
{
    ScopedBank bank (labelledBank());
    VindraProcessor reference;
    reference.applyPreset (1);
    scramble (reference, 7);
    // The reference blob's text is the base that each malformed case is cut from.
    const auto good = xmlTextOf (stateOf (reference));

    enum class Expect { unchanged, applied };
    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> blob;
        Expect expect;
        // The default check does nothing, for cases where being applied is the only claim.
        std::function<void (VindraProcessor&)> check = [] (VindraProcessor&) {};
    };
    // Wraps fixed text as a lazily built blob with the correct header.
    auto text = [] (std::string s) { return [s] { return blobOfText (s); }; };
    // The parameter's default in plain units, comparable with plain values.
    auto defaultOf = [] (VindraProcessor& p, const char* id)
    { auto* param = p.apvts.getParameter (id); return param->convertFrom0to1 (param->getDefaultValue()); };

    // Cuts one whole PARAM element out of the reference text, from its opening bracket through the
    // closing "/>".
    auto elementOf = [&] (const std::string& id)
    {
        const auto at = good.find ("<PARAM id=\"" + id + "\"");
        return good.substr (at, good.find ("/>", at) + 2 - at);
    };
    const auto aDet = elementOf ("a_det");

    // The reference sound, except one parameter at its default.
    auto onlyDefaulted = [&] (const char* changed)
    {
        // changed is copied because the returned check is called after this call has returned.
        return [&, changed] (VindraProcessor& p)
        {
            for (auto& id : p.paramCache.ids)
                EXPECT_EQ (plain (p, id), id == changed ? defaultOf (p, changed) : plain (reference, id)) << id;
            EXPECT_TRUE (identityOf (p) == identityOf (reference));
        };
    };

    // Unchanged cases must leave the processor exactly as applyPreset (2) left it; applied cases
    // must count as a new preset without touching the undo history. nan, -inf and 1e999 reset only
    // that parameter to its default, while the literal "infinity" or plain text rejects the whole
    // blob; large finite values are clamped, so -1e9 gives a_det 0 and 1e300 gives master 6.
    const Case cases[] = {
        { "empty", [] { return juce::MemoryBlock(); }, Expect::unchanged },
        { "header only", [] { return blobOfText ("").getSize() > 0 ? juce::MemoryBlock ("VC2!\0\0\0\0", 8) : juce::MemoryBlock(); }, Expect::unchanged },
        { "truncated", [&] { auto b = blobOfText (good); b.setSize (b.getSize() / 2); return b; }, Expect::unchanged },
        { "length beyond the data", [&] { auto b = blobOfText (good); b.setSize (40); return b; }, Expect::unchanged },
        { "wrong magic", [&] { return blobOfText (good, 0x21324357); }, Expect::unchanged },
        { "random bytes", [] { juce::MemoryBlock b (3000); juce::Random r (3); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }, Expect::unchanged },
        { "wrong tag", text (replaceAll (good, "VINDRA", "OTHER")), Expect::unchanged },
        { "not xml", text ("<?xml version=\"1.0\"?> <VINDRA preset=\"1\"><PARAM"), Expect::unchanged },
        // A non-finite number loses only its own value, which takes the default.
        { "value nan", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"nan\"/>")), Expect::applied, onlyDefaulted ("a_det") },
        { "value -inf", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"-inf\"/>")), Expect::applied, onlyDefaulted ("a_det") },
        { "value 1e999", text (replaceAll (good, elementOf ("master"), "<PARAM id=\"master\" value=\"1e999\"/>")), Expect::applied,
          onlyDefaulted ("master") },
        { "value infinity", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"infinity\"/>")), Expect::unchanged },
        { "value text", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"loud\"/>")), Expect::unchanged },
        { "value -1e9", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"-1e9\"/>")), Expect::applied,
          [] (VindraProcessor& p) { EXPECT_EQ (plain (p, "a_det"), 0.0f); } },
        { "value 1e300", text (replaceAll (good, elementOf ("master"), "<PARAM id=\"master\" value=\"1e300\"/>")), Expect::applied,
          [] (VindraProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "master"), 6.0f); } },
        { "missing children", text ("<VINDRA preset=\"1\" namn=\"half\"><PARAM id=\"brus\" value=\"0.3\"/></VINDRA>"), Expect::applied,
          [&] (VindraProcessor& p)
          {
              EXPECT_FLOAT_EQ (plain (p, "brus"), 0.3f);
              EXPECT_EQ (plain (p, "a_det"), defaultOf (p, "a_det"));
              EXPECT_EQ (p.getPresetName(), "half");
              EXPECT_EQ (p.getMacroLabel (4), "");
          } },
        { "duplicated children", text (replaceAll (good, aDet, "<PARAM id=\"a_det\" value=\"0.1\"/><PARAM id=\"a_det\" value=\"0.9\"/>")), Expect::applied,
          [] (VindraProcessor& p) { EXPECT_FLOAT_EQ (plain (p, "a_det"), 0.9f); } },
        { "unknown ids and tags", text (replaceAll (good, aDet, aDet + "<PARAM id=\"zz\" value=\"5\"/><PARAM value=\"1\"/><FOO id=\"brus\" value=\"1\"/>")), Expect::applied },
        { "preset outside the bank", text (replaceAll (good, "preset=\"1\"", "preset=\"297\"")), Expect::applied,
          [] (VindraProcessor& p) { EXPECT_EQ (p.currentProgram.load(), -1); } },
        { "preset not a number", text (replaceAll (good, "preset=\"1\"", "preset=\"1x\"")), Expect::applied,
          [] (VindraProcessor& p) { EXPECT_EQ (p.currentProgram.load(), -1); } },
        { "no attributes", text (replaceAll (good, good.substr (good.find ("<VINDRA"), good.find ("><PARAM") - good.find ("<VINDRA")), "<VINDRA")), Expect::applied,
          [] (VindraProcessor& p)
          {
              EXPECT_EQ (p.currentProgram.load(), -1);
              EXPECT_EQ (p.getPresetName(), "");
              EXPECT_EQ (p.getMacroLabel (0), "");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VindraProcessor p;
        // Program 2 differs from the reference's scrambled program 1, so an applied blob shows.
        p.applyPreset (2);
        const SoundMark before (p);
        const auto blob = c.blob();
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        // Whatever the case, every parameter must stay in range and the processor must still write
        // a well-formed state.
        expectAllInRange (p);
        expectWellFormed (stateOf (p));
        if (c.expect == Expect::unchanged)
        {
            EXPECT_TRUE (changedNothingSince (before, p));
        }
        else
        {
            EXPECT_EQ (p.presetSerial.load(), before.serial + 1);
            EXPECT_EQ (p.undoHistory.count(), before.undoEntries);
            c.check (p);
        }
    }
    VindraProcessor p;
    // A null pointer and a negative size must both be survived, and the state written afterwards
    // must still be well formed.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.data(), -5);
    expectWellFormed (stateOf (p));
}
