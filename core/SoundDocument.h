#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace vn
{
/** The deepest element nesting a sound document may have. A saved state or a user sound is two
    levels deep (the root and its PARAM children); the framework's XML reader recurses once per
    level, so an unchecked deep document overflows the stack of the thread restoring it. */
constexpr int maxSoundDocumentDepth = 8;

/** What the check below saw in a document it accepted: its elements and their attributes,
    counted over the whole tree. The framework's reader builds exactly these from the text. */
struct XmlOutline
{
    int elements = 0;
    int attributes = 0;
};

/** The outline of `text` (size bytes of UTF-8) when it is one complete XML document of the
    plain form every sound is written in, with elements nested no deeper than maxDepth; nothing
    otherwise. Checked in one linear pass without recursion. Before and after the root only
    white space, comments and processing instructions; inside it only elements, white space and
    comments: no text, no character data section and no processing instruction (the framework's
    reader loops for ever on an instruction followed by text). Tags hold ASCII names and quoted
    attribute values separated by white space; a value holds no "<" and only predefined or
    numeric character references. No zero byte and no document type declaration, which could
    define entities that expand to elements. */
std::optional<XmlOutline> outlineOfShallowXml (const char* text, size_t size, int maxDepth = maxSoundDocumentDepth);

/** Whether outlineOfShallowXml accepts the text. */
bool isCompleteShallowXml (const char* text, size_t size, int maxDepth = maxSoundDocumentDepth);

/** The root element of a sound document; nullptr when the text is not valid UTF-8, fails the
    check above or does not parse. */
std::unique_ptr<juce::XmlElement> parseSoundDocument (const char* text, size_t size);

/** The root element of the document inside a saved-state blob: the bytes "VC2!", the length L
    of the text as 32 bits little-endian, L bytes of text (a zero byte follows). nullptr when
    the blob is shorter than its length says or the text fails parseSoundDocument. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, size_t size);
} // namespace vn
