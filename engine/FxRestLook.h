#pragma once

#include "engine/Ring.h"

#include <cstddef>
#include <cstdint>

namespace vn::fx
{
/** The look at the effects' lines that lets the engine rest, taken a bounded share per slice while
    the chain runs on: the lines are megabytes at high rates, and one look at them would stall a
    slice. (Their zeroing once the rest has begun is engine/FxStaleLines.h.)

    The look ends with what one pass over the lines at its last slice would find. In each ring it
    walks back from the value written last when the look began (the one the writer reaches last);
    the first value found at or above the level is the loudest in that order, and it counts until
    the writer passes over it. What the writer puts in while the look goes on is looked at as it
    comes, and counts until it is written over in turn. So at any slice a ring is loud exactly when
    a value it holds is. */
struct RestLook
{
    enum Effect : int { chorus, delay, reverb, numEffects };

    /** Values looked at per slice, beyond what the slice wrote: a few microseconds. */
    static constexpr size_t budget = 16384;

    /** Lists a ring of an effect (prepare time; the ring's storage must stay where it is). */
    void add (Ring& ring, Effect effect) noexcept;

    /** Forgets every ring (prepare time). */
    void clearList() noexcept;

    /** Starts a look: where each ring writes now is where its order begins. */
    void begin (float level) noexcept;

    /** Drops a look under way. */
    void cancel() noexcept { looking = false; }

    bool underWay() const noexcept { return looking; }

    /** One slice's share: what was written since the last call, and up to `budget` older values.
        True once every older value has been looked at (or written over). */
    bool step() noexcept;

    /** After a step that returned true: whether a ring of the effect holds a value at or above the level. */
    bool loud (Effect effect) const noexcept;

private:
    struct Entry
    {
        Ring* ring = nullptr;
        Effect effect = chorus;
        uint32_t start = 0;    // the write position when the look began
        uint64_t written = 0;  // values written since
        uint64_t behind = 0;   // the older values not yet looked at: those before start - behind
        uint64_t loudUntil = 0; // written count at which the last loud value seen is written over
    };
    static constexpr int maxRings = 16;
    Entry entries[maxRings];
    int count = 0;
    float level = 0.0f;
    bool looking = false;
};
} // namespace vn::fx
