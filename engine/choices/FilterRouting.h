#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** How the two voice filters are connected: the "rutt" choice. */
enum class FilterRouting : int32_t
{
    series,  // filter 1 into filter 2
    parallel // both hear the voice, outputs averaged
};

constexpr Choice<FilterRouting> filterRoutingChoices[] = {
    { FilterRouting::series, "SERIE" },
    { FilterRouting::parallel, "PARALLELL" },
};
static_assert (coversInOrder (filterRoutingChoices, FilterRouting::parallel));
constexpr int numFilterRoutings = (int) std::size (filterRoutingChoices);
} // namespace vn
