#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace sprak
{
// Reads one environment variable; returns null when it is not set.
using MiljoLasare = std::function<const char* (const char*)>;

// The process environment, through std::getenv.
MiljoLasare processMiljo();

// The language code of the locale environment: the first non-empty one of LC_ALL, LC_MESSAGES,
// LANG and LANGUAGE, up to the first "_", ".", "@" or ":" ("sv_SE.UTF-8" gives "sv").
// Read from the environment only: the framework's language query calls setlocale (LC_ALL, "")
// and would leave the whole host in the user's locale.
juce::String sprakkod (const MiljoLasare& las);

// True when that code begins with "sv", ignoring case.
bool svenskMiljo (const MiljoLasare& las);
} // namespace sprak
