#include "SoundDocument.h"

#include <cstring>

namespace vn
{
namespace
{
bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isContinuationByte (char c) { return ((unsigned char) c & 0xc0) == 0x80; }
bool isNameChar (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit (c) || c == '_' || c == ':' || c == '.' || c == '-'; }

class Scan
{
public:
    Scan (const char* textIn, size_t sizeIn) : text (textIn), size (sizeIn) {}

    std::optional<XmlOutline> outline (int maxDepth)
    {
        if (std::memchr (text, 0, size) != nullptr)
            return {};

        XmlOutline found;
        int depth = 0;
        bool rootClosed = false;
        for (;;)
        {
            skipSpace();
            if (pos == size)
                break;
            if (text[pos] != '<')
                return {}; // text, outside the root or inside it

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return {};
            }
            else if (startsWith ("<?"))
            {
                // Inside the root, the framework's reader winds back over an instruction that
                // text follows and reads it again, for ever.
                if (depth > 0 || ! skipPast (2, "?>"))
                    return {};
            }
            else if (startsWith ("</"))
            {
                if (depth == 0 || ! skipEndTag())
                    return {};
                rootClosed = --depth == 0;
            }
            else
            {
                // A start tag. "<!" other than a comment (a document type declaration, a
                // character data section) has no name and fails here.
                if (rootClosed)
                    return {}; // a second root
                bool empty = false;
                if (! skipStartTag (found.attributes, empty))
                    return {};
                ++found.elements;
                if (empty)
                    rootClosed = depth == 0;
                else if (++depth > maxDepth)
                    return {};
            }
        }
        if (! rootClosed)
            return {};
        return found;
    }

private:
    bool startsWith (const char* literal) const
    {
        const size_t n = std::strlen (literal);
        return size - pos >= n && std::memcmp (text + pos, literal, n) == 0;
    }

    bool at (char c) const { return pos < size && text[pos] == c; }

    /** Moves past any white space; whether there was some. */
    bool skipSpace()
    {
        const size_t start = pos;
        while (pos < size && isXmlSpace (text[pos]))
            ++pos;
        return pos > start;
    }

    bool skipName()
    {
        const size_t start = pos;
        while (pos < size && isNameChar (text[pos]))
            ++pos;
        return pos > start;
    }

    /** Moves past the first `end` found `from` bytes after the current position. */
    bool skipPast (size_t from, const char* end)
    {
        const size_t n = std::strlen (end);
        for (size_t i = pos + from; i + n <= size; ++i)
            if (std::memcmp (text + i, end, n) == 0)
            {
                pos = i + n;
                return true;
            }
        return false;
    }

    /** At "&": a reference the framework's reader takes exactly as written. */
    bool skipReference()
    {
        ++pos;
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (name))
            {
                pos += std::strlen (name);
                return true;
            }
        if (! at ('#'))
            return false;
        ++pos;
        const bool hex = at ('x');
        pos += hex ? 1 : 0;
        const size_t first = pos, maxDigits = hex ? 6 : 7;
        while (pos < size && pos - first < maxDigits && (hex ? isHexDigit (text[pos]) : isDigit (text[pos])))
            ++pos;
        if (pos == first || ! at (';'))
            return false;
        ++pos;
        return true;
    }

    /** At a quote: moves past the value and its closing quote, when the value holds at most
        maxSoundValueLength characters. */
    bool skipQuotedValue()
    {
        const char quote = text[pos++];
        for (int length = 0; pos < size; ++length)
        {
            const char c = text[pos];
            if (c == quote)
            {
                ++pos;
                return true;
            }
            if (c == '<' || length == maxSoundValueLength)
                return false;
            if (c == '&')
            {
                if (! skipReference())
                    return false;
            }
            else
            {
                // One character: its lead byte and the continuation bytes after it.
                do
                    ++pos;
                while (pos < size && isContinuationByte (text[pos]));
            }
        }
        return false;
    }

    /** At "<": a name, then attributes (each after white space: a name, "=" and a quoted
        value, blanks allowed around the "="), then ">" or "/>". */
    bool skipStartTag (int& attributes, bool& empty)
    {
        ++pos;
        if (! skipName())
            return false;
        for (;;)
        {
            const bool spaced = skipSpace();
            if (startsWith ("/>") || at ('>'))
            {
                empty = at ('/');
                pos += empty ? 2 : 1;
                return true;
            }
            if (! spaced || ! skipName())
                return false;
            skipSpace();
            if (! at ('='))
                return false;
            ++pos;
            skipSpace();
            if (! (at ('"') || at ('\'')) || ! skipQuotedValue())
                return false;
            ++attributes;
        }
    }

    /** At "</": a name, blanks and ">". */
    bool skipEndTag()
    {
        pos += 2;
        if (! skipName())
            return false;
        skipSpace();
        if (! at ('>'))
            return false;
        ++pos;
        return true;
    }

    const char* text;
    size_t size;
    size_t pos = 0;
};
} // namespace

std::optional<XmlOutline> outlineOfShallowXml (const char* text, size_t size, int maxDepth)
{
    if (text == nullptr)
        return {};
    return Scan (text, size).outline (maxDepth);
}

bool isCompleteShallowXml (const char* text, size_t size, int maxDepth)
{
    return outlineOfShallowXml (text, size, maxDepth).has_value();
}

std::unique_ptr<juce::XmlElement> parseSoundDocument (const char* text, size_t size)
{
    if (text == nullptr || size == 0 || size > maxSoundDocumentBytes
        || ! juce::CharPointer_UTF8::isValidString (text, (int) size) || ! isCompleteShallowXml (text, size))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, size_t size)
{
    constexpr size_t headerSize = 8;
    if (data == nullptr || size < headerSize)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};
    const size_t length = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    if (length > size - headerSize)
        return {};
    return parseSoundDocument (reinterpret_cast<const char*> (bytes + headerSize), length);
}
} // namespace vn
