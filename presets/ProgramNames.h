#pragma once

#include <juce_core/juce_core.h>

namespace vn::presetgen
{
/** Word lists of the generated program names (UTF-8). The hash picks by index, so order matters. */
extern const char* const kAdj[30];
extern const char* const kNoun[36];

/** "Adjective Noun" for program i (0-based within its category) of category number c (1..13). */
juce::String makeName (const char* const* adjectives, int adjectiveCount,
                       const char* const* nouns, int nounCount, int i, int c);
} // namespace vn::presetgen
