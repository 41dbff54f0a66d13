#pragma once

#include "engine/FxCommon.h"
#include "engine/Ring.h"

#include <cstddef>
#include <cstdint>

namespace vn::fx
{
/** The values of the effects' lines that count as zero but are not zeroed yet ("stale"), and
    their zeroing, a bounded share per slice: the lines are megabytes at high rates, and zeroing
    them in one slice would stall it.

    When a rest begins, every value of a quiet effect's lines counts as zero; they are zeroed a
    share per rest slice in storage order. A wake before that is done does not finish it: each ring
    keeps counting what its writer has written since (fresh values, never zeroed), and the older
    values not zeroed yet stay stale. Before the chain works through a chunk, each running effect
    names what the chunk reads of its lines and the stale part of that is zeroed first, so a stale
    value is never read; the rest goes on being zeroed a share per slice, fresh values passed over,
    until each ring is clean or written over since the wake. A rest that begins before then counts
    a quiet effect's lines stale again from the start; a ring of an effect that stopped holding a
    sound keeps its fresh values and its stale ones as they were. */
struct StaleLines
{
    /** Values zeroed per rest slice: a few microseconds. */
    static constexpr size_t budget = 16384;

    /** Values zeroed per sample of a sounding slice while a wake's zeroing is unfinished: a small
        part of what the slice costs; the lines are zeroed in less than a second of sound. */
    static constexpr size_t perSoundingSample = 16;

    /** In what order an effect writes and reads a line at each sample. */
    enum class Order { readThenWrite, writeThenRead };

    /** Lists a ring (prepare time; the ring's storage must stay where it is). */
    void add (Ring& ring) noexcept;

    /** Forgets every ring (prepare time). */
    void clearList() noexcept;

    /** At rest: every value of the ring counts as zero from now on. */
    void zeroLater (const Ring& ring) noexcept;

    /** The chain runs again: what the rings' writers write from now on is fresh. */
    void wake() noexcept;

    /** True while a stale value is left anywhere. */
    bool due() const noexcept { return zeroing; }

    /** True while a ring written since a wake holds stale values: the chain must clear what it reads. */
    bool wakeUnfinished() const noexcept { return woken; }

    /** Zeroes up to `amount` stale values, in storage order, passing over fresh ones. */
    void zeroStep (size_t amount) noexcept;

    /** Zeroes the stale values among those the next n samples read of the ring, when at each sample
        it reads `span` behind its writer in the given order. */
    void clearForRead (const Ring& ring, ReadSpan span, int n, Order order) noexcept;

    /** Zeroes every stale value at once: what a wake did before the zeroing went on after it (the
        tests' reference; far too slow for a slice). */
    void finish() noexcept;

private:
    struct Entry
    {
        Ring* ring = nullptr;
        size_t zeroedTo = 0;  // below it in storage nothing is stale; the ring's size when nothing is due
        bool woken = false;   // written since a wake: what the writer wrote since is fresh
        uint32_t wakeAt = 0;  // the write position at the wake
        uint32_t seen = 0;    // the write position when last followed
        uint64_t written = 0; // values written since the wake
        int64_t clearFrom = 0, clearTo = 0; // zeroed for reads, in values written since the wake (stale ones are negative)
    };
    static constexpr int maxRings = 16;
    Entry entries[maxRings];
    int count = 0;
    bool zeroing = false; // a ring may still hold stale values
    bool woken = false;   // a woken ring may still hold stale values

    Entry* find (const Ring& ring) noexcept;
    static bool follow (Entry& e) noexcept;
    static void zeroSince (Entry& e, int64_t from, int64_t to) noexcept;
    static void zeroOlder (Entry& e, size_t from, size_t to) noexcept;
};
} // namespace vn::fx
