#include "engine/FxStaleLines.h"

#include <algorithm>

namespace vn::fx
{
namespace
{
/** Zeroes storage positions [from, to) of buf that lie in [low, high). */
void zeroWithin (std::vector<float>& buf, size_t from, size_t to, size_t low, size_t high) noexcept
{
    from = std::max (from, low);
    to = std::min (to, high);
    if (from < to)
        std::fill (buf.begin() + (ptrdiff_t) from, buf.begin() + (ptrdiff_t) to, 0.0f);
}

/** Calls fn (begin, end) for the runs of storage that `length` positions from `start` around a ring of `size` take. */
template <typename Fn>
void forEachRun (size_t start, size_t length, size_t size, Fn&& fn) noexcept
{
    const size_t head = std::min (length, size - start);
    fn (start, start + head);
    if (length > head)
        fn ((size_t) 0, length - head);
}
} // namespace

void StaleLines::add (Ring& ring) noexcept
{
    if (count < maxRings)
        entries[count++] = Entry { &ring, ring.buf.size() };
}

void StaleLines::clearList() noexcept
{
    count = 0;
    zeroing = woken = false;
}

StaleLines::Entry* StaleLines::find (const Ring& ring) noexcept
{
    for (int i = 0; i < count; ++i)
        if (entries[i].ring == &ring)
            return &entries[i];
    return nullptr;
}

void StaleLines::zeroLater (const Ring& ring) noexcept
{
    if (Entry* e = find (ring))
    {
        e->zeroedTo = 0;
        e->woken = false;
        zeroing = true;
    }
}

void StaleLines::wake() noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        if (e.woken || e.zeroedTo >= e.ring->buf.size())
            continue; // still counting since an earlier wake, or clean
        e.woken = true;
        e.wakeAt = e.seen = e.ring->write;
        e.written = 0;
        e.clearFrom = e.clearTo = 0;
        woken = true;
    }
}

bool StaleLines::follow (Entry& e) noexcept
{
    // Called at least once a slice while the ring is written, and a slice writes less than a ring holds.
    const Ring& r = *e.ring;
    e.written += (r.write - e.seen) & r.mask;
    e.seen = r.write;
    if (e.written >= r.buf.size()) // written over since the wake: nothing stale is left
    {
        e.zeroedTo = r.buf.size();
        e.woken = false;
    }
    return e.zeroedTo < r.buf.size();
}

void StaleLines::zeroOlder (Entry& e, size_t from, size_t to) noexcept
{
    // What is not fresh: the positions from the writer round to where it stood at the wake.
    const Ring& r = *e.ring;
    const size_t size = r.buf.size();
    forEachRun ((size_t) ((e.wakeAt + e.written) & r.mask), size - (size_t) e.written, size,
                [&] (size_t begin, size_t end) { zeroWithin (e.ring->buf, begin, end, from, to); });
}

void StaleLines::zeroSince (Entry& e, int64_t from, int64_t to) noexcept
{
    // The values written `from` .. `to` - 1 counting from the wake (negative: before it, not
    // written over since); those below zeroedTo in storage are zero already.
    const Ring& r = *e.ring;
    forEachRun ((size_t) ((e.wakeAt + (uint64_t) from) & r.mask), (size_t) (to - from), r.buf.size(),
                [&] (size_t begin, size_t end) { zeroWithin (e.ring->buf, begin, end, e.zeroedTo, e.ring->buf.size()); });
}

void StaleLines::zeroStep (size_t amount) noexcept
{
    if (! zeroing)
        return;
    size_t spent = 0;
    bool left = false, wokenLeft = false;
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        if (e.woken && ! follow (e))
            continue;
        const size_t size = e.ring->buf.size();
        if (e.zeroedTo >= size)
            continue;
        const size_t n = std::min (amount - spent, size - e.zeroedTo);
        if (e.woken)
            zeroOlder (e, e.zeroedTo, e.zeroedTo + n);
        else
            std::fill (e.ring->buf.begin() + (ptrdiff_t) e.zeroedTo, e.ring->buf.begin() + (ptrdiff_t) (e.zeroedTo + n), 0.0f);
        e.zeroedTo += n;
        spent += n;
        if (e.zeroedTo < size)
        {
            left = true;
            wokenLeft = wokenLeft || e.woken;
        }
        else
            e.woken = false;
    }
    zeroing = left;
    woken = wokenLeft;
}

void StaleLines::finish() noexcept
{
    for (int i = 0; i < count; ++i)
    {
        auto& e = entries[i];
        const size_t size = e.ring->buf.size();
        if (e.woken)
        {
            if (follow (e))
                zeroOlder (e, e.zeroedTo, size);
        }
        else if (e.zeroedTo < size)
            std::fill (e.ring->buf.begin() + (ptrdiff_t) e.zeroedTo, e.ring->buf.end(), 0.0f);
        e.zeroedTo = size;
        e.woken = false;
    }
    zeroing = woken = false;
}

void StaleLines::clearForRead (const Ring& ring, ReadSpan span, int n, Order order) noexcept
{
    Entry* found = find (ring);
    if (found == nullptr || ! found->woken || ! follow (*found))
        return;
    auto& e = *found;

    // The value read at sample i, d behind the writer then, is the one written at count
    // W + i + shift - d from the wake. Only those before the wake not written over are stale.
    const auto size = (int64_t) ring.buf.size();
    const auto written = (int64_t) e.written;
    const int64_t shift = order == Order::writeThenRead ? 1 : 0;
    int64_t from = written - size, to = 0; // a read that wraps round the ring may meet any of them
    if (span.nearest >= 1 && span.farthest <= size)
    {
        from = std::max (from, written + shift - span.farthest);
        to = std::min (to, written + shift + n - span.nearest);
    }
    if (from >= to)
        return;

    // The reads move on with the writer: what is left to zero usually joins what was zeroed before.
    if (e.clearFrom < e.clearTo && from <= e.clearTo && to >= e.clearFrom)
    {
        if (from < e.clearFrom)
            zeroSince (e, from, e.clearFrom);
        if (to > e.clearTo)
            zeroSince (e, e.clearTo, to);
        e.clearFrom = std::min (e.clearFrom, from);
        e.clearTo = std::max (e.clearTo, to);
    }
    else
    {
        zeroSince (e, from, to);
        e.clearFrom = from;
        e.clearTo = to;
    }
}
} // namespace vn::fx
