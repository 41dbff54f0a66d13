/*
 * Lists the voice filter types with their host texts in enumerator order, which the static_assert
 * enforces so a parameter index can be cast to FilterType.
 */
#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** Filter types of the "f1_typ" / "f2_typ" choice. */
enum class FilterType : int32_t
{
    off,
    lowPass12,
    lowPass24, // two sections
    bandPass,
    highPass,
    notch,
    ladder,
    comb,
    formant
};

// Reordering rows or enumerators makes the static_assert below fail.
constexpr Choice<FilterType> filterTypeChoices[] = {
    { FilterType::off, "AV" },
    { FilterType::lowPass12, "LP 12" },
    { FilterType::lowPass24, "LP 24" },
    { FilterType::bandPass, "BP" },
    { FilterType::highPass, "HP" },
    { FilterType::notch, "NOTCH" },
    { FilterType::ladder, "STEGE" },
    { FilterType::comb, "KAM" },
    { FilterType::formant, "FORMANT" },
};
static_assert (coversInOrder (filterTypeChoices, FilterType::formant));
constexpr int numFilterTypes = (int) std::size (filterTypeChoices);
} // namespace vn
