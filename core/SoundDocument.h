#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vn
{
/** The deepest element nesting a sound document may have. A saved state or a user sound is two
    levels deep (the root and its PARAM children); the framework's XML reader recurses once per
    level, so an unchecked deep document overflows the stack of the thread restoring it. */
constexpr int maxSoundDocumentDepth = 8;

/** Whether `text` (size bytes of UTF-8) is one complete XML document whose elements nest no
    deeper than maxDepth, checked in one linear pass without recursion: the root element is
    closed, nothing but white space, comments and processing instructions surrounds it, every
    tag, comment and quoted value is terminated. Beyond what XML asks, it refuses what a sound
    never holds and what would let the framework's lenient reader see other elements than this
    pass does: a zero byte, a document type declaration, a "<" inside a tag and any "&" that does
    not start a predefined or numeric character reference. */
bool isCompleteShallowXml (const char* text, size_t size, int maxDepth = maxSoundDocumentDepth);

/** The root element of a sound document; nullptr when the text is not valid UTF-8, fails the
    check above or does not parse. */
std::unique_ptr<juce::XmlElement> parseSoundDocument (const char* text, size_t size);

/** The root element of the document inside a saved-state blob: the bytes "VC2!", the length L
    of the text as 32 bits little-endian, L bytes of text (a zero byte follows). nullptr when
    the blob is shorter than its length says or the text fails parseSoundDocument. */
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, size_t size);
} // namespace vn
