#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn
{
/** Tempo sync of an LFO, the "lfo1_synk" / "lfo2_synk" choice: free running at its rate in Hz,
    or one cycle per note length. */
enum class LfoSync : int32_t
{
    free,
    thirtySecond,
    sixteenthTriplet,
    sixteenth,
    eighthTriplet,
    eighth,
    quarterTriplet,
    quarter,
    dottedQuarter,
    half,
    dottedHalf,
    oneBar,
    twoBars,
    fourBars,
    eightBars
};

/** The triplets are the nearest doubles to the exact fractions. */
constexpr NoteChoice<LfoSync> lfoSyncChoices[] = {
    { LfoSync::free, "FRI", 0.0 },
    { LfoSync::thirtySecond, "1/32", 0.125 },
    { LfoSync::sixteenthTriplet, "1/16T", 1.0 / 6.0 },
    { LfoSync::sixteenth, "1/16", 0.25 },
    { LfoSync::eighthTriplet, "1/8T", 1.0 / 3.0 },
    { LfoSync::eighth, "1/8", 0.5 },
    { LfoSync::quarterTriplet, "1/4T", 2.0 / 3.0 },
    { LfoSync::quarter, "1/4", 1.0 },
    { LfoSync::dottedQuarter, "1/4.", 1.5 },
    { LfoSync::half, "1/2", 2.0 },
    { LfoSync::dottedHalf, "1/2.", 3.0 },
    { LfoSync::oneBar, "1 TAKT", 4.0 },
    { LfoSync::twoBars, "2 TAKTER", 8.0 },
    { LfoSync::fourBars, "4 TAKTER", 16.0 },
    { LfoSync::eightBars, "8 TAKTER", 32.0 },
};
static_assert (coversInOrder (lfoSyncChoices, LfoSync::eightBars));
constexpr int numLfoSyncs = (int) std::size (lfoSyncChoices);
} // namespace vn
