#include "engine/FxRestLook.h"

#include "engine/FxCommon.h"

#include <algorithm>

namespace vn::fx
{
namespace
{
/** The index of the last value at or above `level` (or NaN) in x[0..n), or -1. */
ptrdiff_t lastLoud (const float* x, size_t n, float level) noexcept
{
    if (allBelow (x, n, level))
        return -1;
    for (size_t i = n; i-- > 0;)
        if (! (std::abs (x[i]) < level))
            return (ptrdiff_t) i;
    return -1;
}

/** The same over `n` values of a ring in write order from position `first`; n <= the ring's size. */
ptrdiff_t lastLoud (const Ring& r, uint64_t first, size_t n, float level) noexcept
{
    const auto from = (size_t) (first & r.mask);
    const size_t head = std::min (n, r.buf.size() - from); // up to the end of the storage
    if (n > head)
        if (const ptrdiff_t i = lastLoud (r.buf.data(), n - head, level); i >= 0)
            return (ptrdiff_t) head + i;
    return lastLoud (r.buf.data() + from, head, level);
}
} // namespace

void RestLook::add (Ring& ring, Effect effect) noexcept
{
    if (count < maxRings)
        entries[count++] = Entry { &ring, effect, 0, 0, 0, 0 };
}

void RestLook::clearList() noexcept
{
    count = 0;
    looking = false;
}

void RestLook::begin (float loudLevel) noexcept
{
    level = loudLevel;
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        e.start = e.ring->write;
        e.written = e.behind = e.loudUntil = 0;
    }
    looking = true;
}

bool RestLook::step() noexcept
{
    // What each ring was given since the last step: a loud value counts until it is written over.
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        const Ring& r = *e.ring;
        const uint64_t size = r.buf.size();
        const uint64_t moved = (uint64_t) ((r.write - (uint32_t) (e.start + e.written)) & r.mask);
        if (moved > 0)
            if (const ptrdiff_t k = lastLoud (r, e.start + e.written, (size_t) moved, level); k >= 0)
                e.loudUntil = std::max (e.loudUntil, e.written + (uint64_t) k + size + 1);
        e.written += moved;
    }

    // The older values, walking back from the newest; the first loud one settles the ring.
    size_t spent = 0;
    bool done = true;
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        const Ring& r = *e.ring;
        const uint64_t size = r.buf.size();
        const uint64_t left = size > e.written + e.behind ? size - e.written - e.behind : 0; // orders written .. size - behind - 1
        if (left == 0)
            continue;
        const auto n = (uint64_t) std::min<size_t> (budget - spent, (size_t) left);
        if (n == 0)
        {
            done = false;
            continue;
        }
        const uint64_t lowest = size - e.behind - n; // the order of the first value of this share
        if (const ptrdiff_t k = lastLoud (r, e.start + lowest, (size_t) n, level); k >= 0)
        {
            e.loudUntil = std::max (e.loudUntil, lowest + (uint64_t) k + 1);
            e.behind = size;
        }
        else
            e.behind += n;
        spent += (size_t) n;
        if (e.behind < size && size - e.behind > e.written)
            done = false;
    }
    return done;
}

bool RestLook::loud (Effect effect) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (entries[i].effect == effect && entries[i].written < entries[i].loudUntil)
            return true;
    return false;
}
} // namespace vn::fx
