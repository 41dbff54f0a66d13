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

/** The largest sound document read, saved state or user sound: about ten times the largest a
    save can write (nine names of maxSoundValueLength characters, each written as a ten-byte
    reference, and 156 values come to about 100 KB). */
constexpr size_t maxSoundDocumentBytes = 1 << 20;

/** The most characters an attribute value may hold, a reference counting as one. The
    framework's reader grows a value by one character per reference, copying it each time, so
    reading a value costs the square of its length; this keeps any document's reading linear in
    its size. A save writes names of at most 255 characters (a file name's limit; the save
    dialog keeps 180 bytes), and the limit is on characters, not bytes, so whatever is read is
    read again after it is written back. */
constexpr int maxSoundValueLength = 1024;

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
    numeric character references, and at most maxSoundValueLength characters. No zero byte and no
    document type declaration, which could define entities that expand to elements. */
std::optional<XmlOutline> outlineOfShallowXml (const char* text, size_t size, int maxDepth = maxSoundDocumentDepth);

/** Whether outlineOfShallowXml accepts the text. */
bool isCompleteShallowXml (const char* text, size_t size, int maxDepth = maxSoundDocumentDepth);

/** The root element of a sound document; nullptr when the text is longer than
    maxSoundDocumentBytes, is not valid UTF-8, fails the check above or does not parse. */
std::unique_ptr<juce::XmlElement> parseSoundDocument (const char* text, size_t size);

/** The root element of the document inside a saved-state blob: the bytes "VC2!", the length L
    of the text as 32 bits little-endian, L bytes of text (a zero byte follows). nullptr when
    the blob is shorter than its length says or the text fails parseSoundDocument. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, size_t size);
} // namespace vn
