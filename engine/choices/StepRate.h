#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** Length of one sequencer step, the "steg_takt" choice. */
enum class StepRate : int32_t
{
    thirtySecond,
    sixteenthTriplet,
    sixteenth,
    eighthTriplet,
    eighth,
    quarter
};

/** The triplets are held to seven decimals, not exact thirds. */
constexpr NoteChoice<StepRate> stepRateChoices[] = {
    { StepRate::thirtySecond, "1/32", 0.125 },
    { StepRate::sixteenthTriplet, "1/16T", 0.1666667 },
    { StepRate::sixteenth, "1/16", 0.25 },
    { StepRate::eighthTriplet, "1/8T", 0.3333333 },
    { StepRate::eighth, "1/8", 0.5 },
    { StepRate::quarter, "1/4", 1.0 },
};
static_assert (coversInOrder (stepRateChoices, StepRate::quarter));
constexpr int numStepRates = (int) std::size (stepRateChoices);
} // namespace vn
