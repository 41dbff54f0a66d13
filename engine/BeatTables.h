#pragma once

#include "engine/choices/DelayTime.h"
#include "engine/choices/LfoSync.h"
#include "engine/choices/StepRate.h"

#include <algorithm>
#include <cstddef>

// Note lengths in beats (quarter notes) of the tempo-synced choices, read by the choice index the
// snapshot holds. The lengths stand beside their choice texts in engine/choices/.
namespace vn
{
namespace beatTables
{
    template <typename Row, size_t N>
    constexpr double clampedBeats (const Row (&rows)[N], int i) noexcept
    {
        return rows[(size_t) std::clamp (i, 0, (int) N - 1)].beats;
    }
} // namespace beatTables

/** Beats per LFO cycle (0: free running), step and delay repeat; the index is clamped to the list. */
constexpr double syncBeats (int i) noexcept { return beatTables::clampedBeats (lfoSyncChoices, i); }
constexpr double stepBeats (int i) noexcept { return beatTables::clampedBeats (stepRateChoices, i); }
constexpr double delayBeats (int i) noexcept { return beatTables::clampedBeats (delayTimeChoices, i); }
} // namespace vn
