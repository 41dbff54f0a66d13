#pragma once

#include "engine/choices/ChoiceList.h"

#include <cstdint>
#include <iterator>

namespace vn::osc
{
/** Warp modes of a chamber, the "a_vrid" / "b_vrid" choice; the laws are in engine/PhaseWarp.h. */
enum WarpMode : int32_t
{
    warpOff = 0,
    warpBend,
    warpMirror,
    warpSync,
    warpQuantise
};

constexpr Choice<WarpMode> warpModeChoices[] = {
    { warpOff, "AV" },
    { warpBend, "BÖJ" },
    { warpMirror, "SPEGEL" },
    { warpSync, "SYNK" },
    { warpQuantise, "KVANT" },
};
static_assert (coversInOrder (warpModeChoices, warpQuantise));
constexpr int numWarpModes = (int) std::size (warpModeChoices);
} // namespace vn::osc
