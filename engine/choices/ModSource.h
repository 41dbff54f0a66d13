/*
 * Lists the 20 modulation sources as plain int enumerators and pairs each with its display text in
 * numbering order, checked at compile time; the source count comes from the table.
 */
#pragma once

#include "engine/choices/ChoiceList.h"

#include <iterator>

namespace vn
{
/** Modulation sources, the "m<n>_kalla" choice. Plain numbers in their own namespace, because
    the engine indexes its source values by them. */
namespace modSrc
{
    enum Source : int
    {
        // Counting from none = 0, ampEnv is 11 and the eight macros take 12 through 19.
        none = 0, env2, env3, lfo1, lfo2, steps, velocity, key, modWheel, pressure, random, ampEnv,
        macro1, macro2, macro3, macro4, macro5, macro6, macro7, macro8
    };
} // namespace modSrc

constexpr Choice<modSrc::Source> modSourceChoices[] = {
    { modSrc::none, "AV" },
    { modSrc::env2, "ENV 2" },
    { modSrc::env3, "ENV 3" },
    { modSrc::lfo1, "LFO 1" },
    { modSrc::lfo2, "LFO 2" },
    { modSrc::steps, "STEGVERK" },
    { modSrc::velocity, "ANSLAG" },
    { modSrc::key, "TANGENT" },
    { modSrc::modWheel, "MODHJUL" },
    { modSrc::pressure, "TRYCK" },
    { modSrc::random, "SLUMP" },
    { modSrc::ampEnv, "AMP-ENV" },
    { modSrc::macro1, "MAKRO 1" },
    { modSrc::macro2, "MAKRO 2" },
    { modSrc::macro3, "MAKRO 3" },
    { modSrc::macro4, "MAKRO 4" },
    { modSrc::macro5, "MAKRO 5" },
    { modSrc::macro6, "MAKRO 6" },
    { modSrc::macro7, "MAKRO 7" },
    { modSrc::macro8, "MAKRO 8" },
};
static_assert (coversInOrder (modSourceChoices, modSrc::macro8));
// Counted from the table: 20 entries, one more than macro8's value of 19.
constexpr int numModSources = (int) std::size (modSourceChoices);
} // namespace vn
