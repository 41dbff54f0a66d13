#pragma once

#include <algorithm>
#include <cstddef>

// Note lengths in beats (quarter notes) of the tempo-synced choices, in the order of their
// parameters' choice lists (syncNames(), stepRateNames(), delayTimeNames()). Framework-free, so
// the engine reads them without the parameter layout.
namespace vn
{
namespace beatTables
{
    /** "synk" of an LFO: 0 = free running at its rate in Hz, then 1/32 .. 8 bars. */
    constexpr double sync[] = { 0.0, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0 };
    /** "steg_takt": one sequencer step, 1/32 .. 1/4. */
    constexpr double step[] = { 0.125, 0.1666667, 0.25, 0.3333333, 0.5, 1.0 };
    /** "dl_tid": one delay repeat, 1/16 .. 1/4T. */
    constexpr double delay[] = { 0.25, 0.5, 0.75, 1.0, 1.5, 0.3333333, 0.6666667 };

    template <size_t N>
    constexpr double clampedEntry (const double (&table)[N], int i) noexcept
    {
        return table[(size_t) std::clamp (i, 0, (int) N - 1)];
    }
} // namespace beatTables

/** Beats per LFO cycle, step and delay repeat; the index is clamped to the table. */
constexpr double syncBeats (int i) noexcept { return beatTables::clampedEntry (beatTables::sync, i); }
constexpr double stepBeats (int i) noexcept { return beatTables::clampedEntry (beatTables::step, i); }
constexpr double delayBeats (int i) noexcept { return beatTables::clampedEntry (beatTables::delay, i); }
} // namespace vn
