/*
 * Checks that damaged sound documents either restore exactly the sound they were saved from or
 * leave the processor untouched. The damage covers text cut at any byte, nesting past the depth
 * bound, and documents over the size bound. Each damaged document goes in both as host state and
 * as a user sound file. Target keeps a processor at program 2, sorts each restore into unchanged,
 * whole or mixed, and rolls back after any change so every attempt starts from the same sound.
 * onSmallStack runs restores on a reduced thread stack, and writeTempFile puts sound files in a
 * per-process temp folder that each test deletes.
 */
#include "core/SoundDocument.h"
#include "test_state_support.h"

#include <pthread.h>
#include <unistd.h>

#include <functional>

// Documents a host or a disk hands back damaged: cut off at any byte, or nested absurdly deep.
// Each restores whole or changes nothing.

using namespace statetest;

namespace
{
// Builds a state blob around raw XML: the four tag bytes, the text length written as an int, the
// text, then a zero byte. The length is the true length of whatever text is passed, so a cut text
// still claims exactly its own size. For example, 10 bytes of text give a 4 + 4 + 10 + 1 = 19-byte
// block.
juce::MemoryBlock frame (const std::string& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    // Flushing trims the block to the bytes written, so the returned block holds no unused space
    // reserved by the stream.
    out.flush();
    return block;
}

// Copies the first `size` bytes of the blob; `size` must not exceed blob.getSize().
juce::MemoryBlock prefix (const juce::MemoryBlock& blob, size_t size) { return juce::MemoryBlock (blob.getData(), size); }

/** A sound that differs from every program in every value, saved from program 1. */
juce::MemoryBlock scrambledState()
{
    VindraProcessor source;
    source.applyPreset (1);
    scramble (source, 17);
    return stateOf (source);
}

/** A processor at program 2 and what a restore did to it: nothing, or exactly `whole`. */
struct Target
{
    // `whole` comes from restoring the complete document into a fresh processor, so it is the
    // sound a successful restore must give. Only after that is p moved to program 2 and its state
    // kept for rollbacks.
    explicit Target (const juce::MemoryBlock& wholeDocument)
    {
        VindraProcessor q;
        restore (q, wholeDocument);
        whole = soundOf (q);
        p.applyPreset (2);
        before = soundOf (p);
        beforeState = stateOf (p);
    }

    // `mixed` means the sound changed but is not the whole document's sound, so part of a damaged
    // document was applied.
    enum class Outcome { unchanged, whole, mixed };

    // Rolls back only when the restore changed something. It clears the undo history so that
    // nothing left by one of the thousands of calls carries into the next.
    Outcome apply (const std::function<void (VindraProcessor&)>& restoreFn)
    {
        const SoundMark<soundOf> mark (p); // without writing XML: thousands of restores stay fast
        restoreFn (p);
        if (changedNothingSince (mark, p))
            return Outcome::unchanged;
        const auto outcome = soundOf (p) == whole ? Outcome::whole : Outcome::mixed;
        restore (p, beforeState);
        p.undoHistory.clear();
        return outcome;
    }

    VindraProcessor p;
    // `before` is program 2's sound. It must differ from `whole`, or a successful restore would
    // look unchanged.
    Sound whole, before;
    juce::MemoryBlock beforeState;
};

/** Runs fn on a thread with a 256 KiB stack, as some hosts restore state. */
void onSmallStack (std::function<void()> fn)
{
    pthread_attr_t attr;
    pthread_attr_init (&attr);
    pthread_attr_setstacksize (&attr, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // needs. fn is passed by address, and the join below keeps it alive until the thread is done.
    ASSERT_EQ (pthread_create (&thread, &attr, [] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, &fn), 0);
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attr);
}

juce::File writeTempFile (const juce::String& name, const void* data, size_t size)
{
    // The process id in the folder name keeps test processes running side by side from sharing
    // files.
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vindra-damaged-" + juce::String ((int) ::getpid()));
    dir.createDirectory();
    auto file = dir.getChildFile (name);
    // Replacing overwrites any earlier file of the same name, so each cut reuses one file.
    file.replaceWithData (data, size);
    return file;
}
} // namespace

TEST (SoundDocument, CompleteAndShallowOnly)
{
    const std::string params = "<PARAM id=\"a\" value=\"1\"/><PARAM id=\"b\" value=\"2\"/>";
    // Writes n opening tags and then n closing tags, so "<VINDRA>" + nested (7) is 8 levels deep
    // with the root counted. That case is accepted, while nested (8) gives 9 levels and is
    // rejected.
    auto nested = [] (int levels) { std::string s; for (int i = 0; i < levels; ++i) s += "<x>"; for (int i = 0; i < levels; ++i) s += "</x>"; return s; };
    // A name of n characters, each written as `letter`.
    auto named = [] (const std::string& letter, int n) { std::string s; for (int i = 0; i < n; ++i) s += letter; return "<VINDRA namn=\"" + s + "\"/>"; };
    // The bound counts characters, not bytes. `longest` four-byte letters or `longest` references
    // pass, and so do longest / 2 repeats of "a&amp;", at two characters each. One more character
    // fails, whether it is a reference or a letter.
    constexpr int longest = vn::maxSoundValueLength;
    struct Case { const char* what; std::string text; bool accepted; };
    const Case cases[] = {
        { "a sound", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VINDRA preset=\"1\" namn=\"a &amp; &#229;\">" + params + "</VINDRA>", true },
        { "empty root", "<VINDRA/>", true },
        { "comments, instructions and blanks around", "<!-- x --> <?pi x?>\n<VINDRA>" + params + "</VINDRA> <!-- y -->\n", true },
        { "comments and blanks inside", "<VINDRA>\r\n\t<!-- x --> <PARAM id=\"a\"\n value = 'x' /> <!----></VINDRA >", true },
        // The framework's reader winds back over the instruction and reads it again, for ever.
        { "an instruction and text inside", "<A><?x?>C</A>", false },
        { "an instruction inside", "<VINDRA><?x?>" + params + "</VINDRA>", false },
        { "text after a comment inside", "<VINDRA><!--x-->C" + params + "</VINDRA>", false },
        { "text inside", "<VINDRA>a" + params + "</VINDRA>", false },
        { "a reference inside", "<VINDRA>&lt;</VINDRA>", false },
        { "character data inside", "<VINDRA><![CDATA[x]]></VINDRA>", false },
        // The reader stops at an unquoted value and drops every element after it.
        { "an unquoted value", "<VINDRA namn=x>" + params + "</VINDRA>", false },
        { "an attribute without a value", "<VINDRA namn>" + params + "</VINDRA>", false },
        { "attributes not apart", "<VINDRA a=\"1\"b=\"2\"/>", false },
        { "a blank before the name", "< VINDRA/>", false },
        { "a name outside ASCII", "<VINDR\xc3\x85/>", false },
        { "junk in the end tag", "<VINDRA></VINDRA x>", false },
        { "8 levels", "<VINDRA>" + nested (7) + "</VINDRA>", true },
        { "9 levels", "<VINDRA>" + nested (8) + "</VINDRA>", false },
        { "empty", "", false },
        { "declaration only", "<?xml version=\"1.0\"?>", false },
        { "cut inside the root tag", "<VINDRA preset=\"1\" namn=\"x\"", false },
        { "cut after the root tag", "<VINDRA preset=\"1\">" + params, false },
        { "cut inside a quoted value", "<VINDRA namn=\"x", false },
        { "cut inside the end tag", "<VINDRA>" + params + "</VINDR", false },
        { "cut inside a comment", "<VINDRA/><!-- x", false },
        { "cut inside an instruction", "<?xml version", false },
        { "text after the root", "<VINDRA/>x", false },
        { "a second root", "<VINDRA/><VINDRA/>", false },
        { "text before the root", "x<VINDRA/>", false },
        { "an end tag too many", "<VINDRA></VINDRA></VINDRA>", false },
        { "document type", "<!DOCTYPE VINDRA [<!ENTITY e \"<x>\">]><VINDRA>&e;</VINDRA>", false },
        { "unknown reference", "<VINDRA namn=\"&e;\"/>", false },
        { "bare ampersand", "<VINDRA>a & b</VINDRA>", false },
        { "over-long numeric reference", "<VINDRA namn=\"&#12345678;\"/>", false },
        { "'<' inside a tag", "<VINDRA namn=\"<x>\"/>", false },
        { "zero byte", std::string ("<VINDRA namn=\"a\0b\"/>", 20), false },
        // The framework's reader takes the '&' through the next ';' and would see <x> as elements.
        { "reference hiding markup", "<VINDRA><a x=\"&\"/><c y=\";\">" + nested (20) + "</c></VINDRA>", false },
        // Reading a value costs the square of its references: values are kept short.
        { "the longest value, as references", named ("&#1114111;", longest), true },
        { "the longest value, as four-byte letters", named ("\xf4\x8f\xbf\xbf", longest), true },
        { "the longest value, as plain letters and references", named ("a&amp;", longest / 2), true },
        { "a value one reference longer", named ("&#229;", longest + 1), false },
        { "a value one letter longer", named ("\xc3\xa5", longest + 1), false },
        { "a value one reference longer, single-quoted", "<VINDRA namn='" + std::string ((size_t) longest, 'a') + "&amp;'/>", false },
    };
    // The streamed name tells which case failed.
    for (const auto& c : cases)
        EXPECT_EQ (vn::isCompleteShallowXml (c.text.data(), c.text.size()), c.accepted) << c.what;
}

TEST (DamagedStates, EveryTruncationRestoresWholeOrChangesNothing)
{
    ScopedBank bank (numberedBank (3));
    const auto blob = scrambledState();
    const auto text = xmlTextOf (blob);
    Target target (blob);
    // If these were equal, a successful restore would be counted as unchanged and the test would
    // prove nothing.
    ASSERT_FALSE (target.whole == target.before);

    // The text cut at every byte, framed with its true length; then the blob itself cut.
    std::vector<size_t> wholeAt, mixedAt;
    // Cuts run from 0 through the full length inclusive. Each cut text is framed with its own
    // length, so the frame is consistent and only the XML is incomplete.
    for (size_t cut = 0; cut <= text.size(); ++cut)
        switch (target.apply ([&] (VindraProcessor& p) { restore (p, frame (text.substr (0, cut))); }))
        {
            case Target::Outcome::whole: wholeAt.push_back (cut); break;
            case Target::Outcome::mixed: mixedAt.push_back (cut); break;
            case Target::Outcome::unchanged: break;
        }
    EXPECT_EQ (wholeAt, std::vector<size_t> { text.size() });
    // gtest builds the message only on failure, so front() is read only when mixedAt holds an
    // element.
    EXPECT_TRUE (mixedAt.empty()) << mixedAt.size() << " cuts gave a mix, the first at " << mixedAt.front();

    // mixedAt is left as it is, so the check after the second loop counts mixes from both loops.
    wholeAt.clear();
    // The raw blob is cut here, so its length field claims more text than remains.
    for (size_t cut = 0; cut <= blob.getSize(); ++cut)
        switch (target.apply ([&] (VindraProcessor& p) { restore (p, prefix (blob, cut)); }))
        {
            case Target::Outcome::whole: wholeAt.push_back (cut); break;
            case Target::Outcome::mixed: mixedAt.push_back (cut); break;
            case Target::Outcome::unchanged: break;
        }
    // The text is complete once all of it is there; the final zero byte is not needed.
    EXPECT_EQ (wholeAt, (std::vector<size_t> { blob.getSize() - 1, blob.getSize() }));
    EXPECT_TRUE (mixedAt.empty()) << mixedAt.size() << " cuts gave a mix";
}

TEST (DamagedStates, EveryTruncationOfAUserSoundLoadsWholeOrChangesNothing)
{
    ScopedBank bank (numberedBank (3));
    const auto text = xmlTextOf (scrambledState()); // a user sound file holds the same document
    const auto file = writeTempFile ("whole.vindra", text.data(), text.size());
    VindraProcessor reference;
    // The target's `whole` is what loading the complete file gives, which is the sound each cut
    // file is compared against.
    reference.loadUserPreset (file);
    Target target (stateOf (reference));

    int whole = 0, mixed = 0;
    // Steps by 64 and clamps the last step to the full length. A 1000-byte text tries 0, 64, …,
    // 960 and then 1024 clamped to 1000, so exactly one attempt holds the whole text.
    for (size_t cut = 0; cut < text.size() + 64; cut += 64)
    {
        const size_t size = std::min (cut, text.size());
        const auto cutFile = writeTempFile ("cut.vindra", text.data(), size);
        const auto outcome = target.apply ([&] (VindraProcessor& p) { p.loadUserPreset (cutFile); });
        whole += outcome == Target::Outcome::whole;
        mixed += outcome == Target::Outcome::mixed;
        EXPECT_EQ (outcome == Target::Outcome::whole, size == text.size()) << size;
    }
    EXPECT_EQ (whole, 1);
    EXPECT_EQ (mixed, 0);
    file.getParentDirectory().deleteRecursively();
}

TEST (DamagedStates, DeeplyNestedDocumentsChangeNothingOnASmallStack)
{
    ScopedBank bank (numberedBank (3));
    const auto text = xmlTextOf (scrambledState());
    // The nested elements go just inside the root's end tag, after all the real elements.
    const auto rootEnd = text.rfind ("</VINDRA>");

    for (int levels : { 2, 10, 100, 1000, 10000, 30000, 100000 })
    {
        SCOPED_TRACE (levels);
        std::string inner;
        // Each level takes 7 bytes: 3 for "<x>" and 4 for "</x>".
        inner.reserve ((size_t) levels * 7);
        for (int i = 0; i < levels; ++i)
            inner += "<x>";
        for (int i = 0; i < levels; ++i)
            inner += "</x>";
        const auto nested = text.substr (0, rootEnd) + inner + text.substr (rootEnd);
        const auto blob = frame (nested);
        const auto file = writeTempFile ("nested.vindra", nested.data(), nested.size());
        // The root counts as one level, so 2 extra levels make a depth of 3.
        const bool shallow = levels + 1 <= vn::maxSoundDocumentDepth;

        // A shallow document changes the sound; a deep one changes nothing.
        const auto expectOutcome = [shallow] (VindraProcessor& x, const SoundMark<>& before, const char* what)
        {
            if (shallow)
            {
                EXPECT_NE (stateOf (x), before.sound) << what;
            }
            else
            {
                EXPECT_TRUE (changedNothingSince (before, x)) << what;
            }
        };

        VindraProcessor p;
        p.applyPreset (2);
        const SoundMark before (p);
        // Restores on the reduced stack some hosts use. Even at 100000 levels, the restore must
        // return and leave the deep document unapplied.
        onSmallStack ([&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); });
        expectOutcome (p, before, "state");

        VindraProcessor q;
        q.applyPreset (2);
        const SoundMark beforeLoading (q);
        onSmallStack ([&] { q.loadUserPreset (file); });
        expectOutcome (q, beforeLoading, "user sound");
        // Deletes the folder on each pass, so every nesting depth writes its file afresh.
        file.getParentDirectory().deleteRecursively();
    }
}

TEST (DamagedStates, DocumentsOverTheSizeBoundChangeNothing)
{
    ScopedBank bank (numberedBank (3));
    const auto text = xmlTextOf (scrambledState());
    const auto rootEnd = text.rfind ("</VINDRA>");
    // Blanks between the elements bring the document to `size` bytes.
    auto paddedTo = [&] (size_t size) { return text.substr (0, rootEnd) + std::string (size - text.size(), ' ') + text.substr (rootEnd); };
    // The name as references: the reader's costliest way to fill `size` bytes.
    auto nameOfReferences = [&] (size_t size)
    {
        // `from` points just past `namn="`, which is 6 characters, and `to` points at the closing
        // quote.
        const auto from = text.find ("namn=\"") + 6, to = text.find ('"', from);
        std::string name;
        // Checks the length the document would have after one more 6-byte reference. The result
        // therefore stays at or under `size` and comes within 6 bytes of it.
        while (text.size() - (to - from) + name.size() + 6 <= size)
            name += "&#229;";
        return text.substr (0, from) + name + text.substr (to);
    };

    struct Case { const char* what; std::string document; bool applies; };
    const Case cases[] = {
        { "at the bound", paddedTo (vn::maxSoundDocumentBytes), true },
        { "a byte over it", paddedTo (vn::maxSoundDocumentBytes + 1), false },
        { "4 MiB of one name's references", nameOfReferences (4 << 20), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = frame (c.document);
        const auto file = writeTempFile ("big.vindra", c.document.data(), c.document.size());

        VindraProcessor p;
        p.applyPreset (2);
        const SoundMark before (p);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        // `applies` means the sound must have changed, and a false value means it must not.
        EXPECT_EQ (! changedNothingSince (before, p), c.applies) << "state";

        VindraProcessor q;
        q.applyPreset (2);
        const SoundMark beforeLoading (q);
        q.loadUserPreset (file);
        EXPECT_EQ (! changedNothingSince (beforeLoading, q), c.applies) << "user sound";
        file.getParentDirectory().deleteRecursively();
    }
}
