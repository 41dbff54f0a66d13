#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** Length of one delay repeat, the "dl_tid" choice; the two triplets come last. */
enum class DelayTime : int32_t
{
    sixteenth,
    eighth,
    dottedEighth,
    quarter,
    dottedQuarter,
    eighthTriplet,
    quarterTriplet
};

/** The triplets are held to seven decimals, not exact thirds. */
constexpr NoteChoice<DelayTime> delayTimeChoices[] = {
    { DelayTime::sixteenth, "1/16", 0.25 },
    { DelayTime::eighth, "1/8", 0.5 },
    { DelayTime::dottedEighth, "1/8.", 0.75 },
    { DelayTime::quarter, "1/4", 1.0 },
    { DelayTime::dottedQuarter, "1/4.", 1.5 },
    { DelayTime::eighthTriplet, "1/8T", 0.3333333 },
    { DelayTime::quarterTriplet, "1/4T", 0.6666667 },
};
static_assert (coversInOrder (delayTimeChoices, DelayTime::quarterTriplet));
constexpr int numDelayTimes = (int) std::size (delayTimeChoices);
} // namespace vn
