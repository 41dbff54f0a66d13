#pragma once

#include "engine/choices/ModDestination.h"
#include "engine/choices/ModSource.h"

// What a modulation slot's numbers mean: the value of an "m<n>_kalla" choice is a source number,
// that of an "m<n>_mal" choice a destination number (their lists are in engine/choices/). Free of
// the framework so the engine, the parameter layout, the sound operations and the factory recipes
// all share this one numbering.
namespace vn
{
constexpr int numSlots = 16;
constexpr int numMacros = 8;
static_assert (modSrc::macro8 - modSrc::macro1 + 1 == numMacros);

/** Source number of macro k (1..8). */
constexpr int macroSource (int k) noexcept { return modSrc::macro1 + k - 1; }

constexpr bool isMacroSource (int source) noexcept { return source >= modSrc::macro1 && source <= modSrc::macro8; }
} // namespace vn
