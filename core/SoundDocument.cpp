#include "SoundDocument.h"

#include <cstring>
#include <limits>

namespace vn
{
namespace
{
bool isXmlSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit (char c) { return c >= '0' && c <= '9'; }
bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Scan
{
public:
    Scan (const char* textIn, size_t sizeIn) : text (textIn), size (sizeIn) {}

    bool complete (int maxDepth)
    {
        if (std::memchr (text, 0, size) != nullptr)
            return false;

        int depth = 0;
        bool rootOpened = false, rootClosed = false;
        while (pos < size)
        {
            const char c = text[pos];
            if (c != '<')
            {
                if (depth == 0)
                {
                    if (! isXmlSpace (c))
                        return false; // text outside the root
                    ++pos;
                }
                else if (c == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
                continue;
            }

            if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false; // a document type declaration could define entities that expand to elements
            }
            else if (startsWith ("</"))
            {
                if (depth == 0 || ! skipEndTag())
                    return false;
                if (--depth == 0)
                    rootClosed = true;
            }
            else
            {
                if (rootClosed)
                    return false; // a second root
                rootOpened = true;
                bool selfClosing = false;
                if (! skipStartTag (selfClosing))
                    return false;
                if (selfClosing)
                    rootClosed = depth == 0;
                else if (++depth > maxDepth)
                    return false;
            }
        }
        return rootOpened && rootClosed && depth == 0;
    }

private:
    bool startsWith (const char* literal) const
    {
        const size_t n = std::strlen (literal);
        return size - pos >= n && std::memcmp (text + pos, literal, n) == 0;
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
        if (! startsWith ("#"))
            return false;
        ++pos;
        const bool hex = startsWith ("x");
        pos += hex ? 1 : 0;
        const size_t first = pos, maxDigits = hex ? 6 : 7;
        while (pos < size && pos - first < maxDigits && (hex ? isHexDigit (text[pos]) : isDigit (text[pos])))
            ++pos;
        if (pos == first || pos >= size || text[pos] != ';')
            return false;
        ++pos;
        return true;
    }

    /** At "<name": moves past the closing ">" (outside quotes). */
    bool skipStartTag (bool& selfClosing)
    {
        ++pos;
        char quote = 0;
        while (pos < size)
        {
            const char c = text[pos];
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (quote == 0 || ! skipReference())
                    return false;
                continue;
            }
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = text[pos - 1] == '/';
                ++pos;
                return true;
            }
            ++pos;
        }
        return false;
    }

    /** At "</": moves past the closing ">". */
    bool skipEndTag()
    {
        for (size_t i = pos + 2; i < size; ++i)
        {
            if (text[i] == '<')
                return false;
            if (text[i] == '>')
            {
                pos = i + 1;
                return true;
            }
        }
        return false;
    }

    const char* text;
    size_t size;
    size_t pos = 0;
};
} // namespace

bool isCompleteShallowXml (const char* text, size_t size, int maxDepth)
{
    return text != nullptr && Scan (text, size).complete (maxDepth);
}

std::unique_ptr<juce::XmlElement> parseSoundDocument (const char* text, size_t size)
{
    if (text == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max()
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
