#include "common/Watchdog.h"
#include "core/SoundDocument.h"
#include "core/UserSounds.h"
#include "test_state_support.h"

#include <random>

// The document check and the framework's XML reader must agree on every text the check lets
// through: the reader returns, and builds exactly the elements and attributes the check saw.
// A disagreement is a saved state or a shared sound file that hangs the host or loads as another
// sound. Mutants of a real saved state and a real user sound file, made by edits that reach the
// reader's own paths (instructions, comments, character data, references, text, stray markup),
// are checked, and the reader is run on each one the check accepts, under a watchdog.

using namespace statetest;

namespace
{
constexpr int shards = 4;
constexpr int mutantsPerDocumentAndShard = 25000;

/** What a saved state and a user sound file hold, each written by the processor. */
struct RealDocuments
{
    std::string state, userFile;
};

const RealDocuments& realDocuments()
{
    static const RealDocuments documents = []
    {
        TempHome home;
        VindraProcessor p;
        p.applyPreset (3);
        p.apvts.getParameter ("a_pos")->setValueNotifyingHost (0.3f);
        RealDocuments d;
        d.state = xmlTextOf (stateOf (p));
        if (p.saveUserPreset (utf8 ("Mörk & \"bred\" <1>")))
            d.userFile = vn::userSoundFolder().findChildFiles (juce::File::findFiles, false, "*.vindra")[0].loadFileAsString().toStdString();
        return d;
    }();
    return documents;
}

/** Edits that take a sound document into the reader's odd paths. */
class Mutator
{
public:
    explicit Mutator (uint32_t seed) : random (seed) {}

    /** One to three edits of `document`; `description` says which, for a failure message. */
    std::string mutate (const std::string& document, std::string& description)
    {
        auto text = document;
        description.clear();
        const int edits = pick (2) == 0 ? 1 : 2 + pick (2); // most often one, so that many pass the check
        for (int e = 0; e < edits && ! text.empty(); ++e)
        {
            const size_t at = position (text);
            switch (pick (5))
            {
                case 0:
                case 1:
                {
                    const std::string& piece = pieces[(size_t) pick ((int) std::size (pieces))];
                    text.insert (at, piece);
                    description += "insert \"" + piece + "\" at " + std::to_string (at) + "; ";
                    break;
                }
                case 2:
                {
                    const char c = structural[(size_t) pick ((int) sizeof (structural) - 1)];
                    text[at % text.size()] = c;
                    description += std::string ("set '") + c + "' at " + std::to_string (at % text.size()) + "; ";
                    break;
                }
                case 3:
                {
                    const size_t n = 1 + (size_t) pick (8);
                    text.erase (at, n);
                    description += "erase " + std::to_string (n) + " at " + std::to_string (at) + "; ";
                    break;
                }
                default:
                {
                    const size_t from = (size_t) pick ((int) text.size()), n = 1 + (size_t) pick (64);
                    const auto chunk = text.substr (from, n);
                    text.insert (at, chunk);
                    description += "copy " + std::to_string (chunk.size()) + " from " + std::to_string (from) + " to " + std::to_string (at) + "; ";
                    break;
                }
            }
        }
        return text;
    }

private:
    int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

    /** Half the edits land right before or after markup, where the reader decides what comes next. */
    size_t position (const std::string& text)
    {
        size_t at = (size_t) pick ((int) text.size() + 1);
        if (pick (2) == 0)
        {
            const auto next = text.find_first_of ("<>\"", at);
            if (next != std::string::npos)
                at = next + (size_t) pick (2);
        }
        return at;
    }

    static constexpr char structural[] = "<>?!/=\"'&;-[] Cx0#\t";
    inline static const std::string pieces[] = {
        "<?x?>", "<?x?>C", "<?x?> ", "<?xml version=\"1.0\"?>", "<!--x-->", "<!--x-->C", "<!---->", "<![CDATA[x]]>", "<![CDATA[]]>",
        "&amp;", "&lt;", "&#60;", "&#x3c;", "&#0;", "&#1114112;", "&#xD800;", "&e;", "&AMP;", "&", "&#", "&#x;",
        "<", ">", "/>", "</", "?", "!", "/", "=", "\"", "'", ";", "C", " ", "\t", "\r\n", "\v",
        "<A>", "</A>", "<A/>", "<A b=\"1\"/>", "<A b=1/>", "<A b/>", "< A/>", "</ A>", "<!DOCTYPE A>", "]]>", "-->", "?>",
        "<PARAM id=\"a_pos\" value=\"1\"/>", " x=\"y\"", "x=\"y\"", " =\"y\"", "\xc3\xa5", "\x7f",
    };

    std::mt19937 random;
};

/** Elements, text elements included, and attributes of a tree the reader built. */
vn::XmlOutline outlineOfTree (const juce::XmlElement& e)
{
    vn::XmlOutline o { 1, e.getNumAttributes() };
    for (const auto* child : e.getChildIterator())
    {
        const auto c = outlineOfTree (*child);
        o.elements += c.elements;
        o.attributes += c.attributes;
    }
    return o;
}

struct FuzzResult
{
    int accepted = 0, disagreements = 0;
    std::string firstDisagreement;
};

FuzzResult fuzz (const std::string& document, uint32_t seed, testwatch::Watchdog& watchdog)
{
    FuzzResult result;
    Mutator mutator (seed);
    std::string description;
    for (int i = 0; i < mutantsPerDocumentAndShard; ++i)
    {
        const auto text = mutator.mutate (document, description);
        const auto outline = vn::outlineOfShallowXml (text.data(), text.size());
        if (! outline || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
            continue;
        ++result.accepted;
        description = "mutant " + std::to_string (i) + ": " + description;
        const auto xml = watchdog.run (description, [&] { return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())); });
        const auto read = xml != nullptr ? outlineOfTree (*xml) : vn::XmlOutline { 0, 0 };
        if (read.elements != outline->elements || read.attributes != outline->attributes)
            if (++result.disagreements == 1)
                result.firstDisagreement = description + " read " + std::to_string (read.elements) + " elements and " + std::to_string (read.attributes)
                                           + " attributes where the check saw " + std::to_string (outline->elements) + " and "
                                           + std::to_string (outline->attributes);
    }
    return result;
}
} // namespace

class DocumentFuzz : public ::testing::TestWithParam<int>
{
};

TEST_P (DocumentFuzz, TheReaderBuildsWhatTheCheckAccepts)
{
    const auto& documents = realDocuments();
    ASSERT_FALSE (documents.state.empty());
    ASSERT_FALSE (documents.userFile.empty());
    testwatch::Watchdog watchdog (std::chrono::seconds (5));

    const struct
    {
        const char* what;
        const std::string& text;
    } sources[] = { { "saved state", documents.state }, { "user sound file", documents.userFile } };
    for (size_t s = 0; s < std::size (sources); ++s)
    {
        SCOPED_TRACE (sources[s].what);
        const auto whole = vn::outlineOfShallowXml (sources[s].text.data(), sources[s].text.size());
        ASSERT_TRUE (whole.has_value());
        EXPECT_EQ (whole->elements, 157);

        const auto r = fuzz (sources[s].text, (uint32_t) (GetParam() * 2 + (int) s + 1), watchdog);
        EXPECT_EQ (r.disagreements, 0) << r.firstDisagreement;
        // The edits must reach the reader often enough to mean something.
        EXPECT_GT (r.accepted, mutantsPerDocumentAndShard / 10);
        std::printf ("%s: %d mutants, %d accepted and read\n", sources[s].what, mutantsPerDocumentAndShard, r.accepted);
    }
}

INSTANTIATE_TEST_SUITE_P (Shards, DocumentFuzz, ::testing::Range (0, shards));
