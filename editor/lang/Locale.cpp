/*
 * Finds the locale's language code from environment variables through a reader passed in by the
 * caller, so a test can supply its own environment instead of the process's.
 */
#include "editor/lang/Locale.h"

#include <cstdlib>

namespace sprak
{
MiljoLasare processMiljo()
{
    return [] (const char* name) -> const char* { return std::getenv (name); };
}

juce::String sprakkod (const MiljoLasare& las)
{
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE" })
    {
        // An empty reader counts as every variable being unset, which gives an empty code.
        const char* value = las ? las (name) : nullptr;
        if (value == nullptr || *value == 0)
            continue;

        const auto text = juce::String::fromUTF8 (value);
        const int end = text.indexOfAnyOf ("_.@:");
        return end < 0 ? text : text.substring (0, end);
    }
    return {};
}

bool svenskMiljo (const MiljoLasare& las)
{
    return sprakkod (las).startsWithIgnoreCase ("sv");
}
} // namespace sprak
