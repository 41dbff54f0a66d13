#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vn
{
struct Preset;

/** The marks randomise and spin append to a sound's name; they pile up in any order. */
inline constexpr const char* randomisedMark = " (slump)";
inline constexpr const char* spunMark = " (snurrad)";
inline constexpr const char* nameMarks[] = { randomisedMark, spunMark };

/** The name without its trailing marks (a name that is a mark alone keeps it). */
juce::String withoutMarks (const juce::String& name);

/** The factory program a randomised or spun program's name leads back to: the program named by
    the name without its marks. -1 for a name without marks, or one that leads to no program. */
int programOfMarkedName (const juce::String& name, const std::vector<Preset>& bank);
} // namespace vn
