#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vn
{
/** Power-of-two ring buffer: every index is taken bitwise-and mask; a fractional position
    is read by linear interpolation between its two neighbours. Each user states its own
    read and write order. */
struct Ring
{
    std::vector<float> buf;
    uint32_t write = 0; // index of the next sample to write
    uint32_t mask = 0;

    /** Sizes the ring to the smallest power of two strictly greater than n, zero-filled.
        Allocates: prepareToPlay only. */
    void prepare (int n)
    {
        uint32_t size = 1;
        while (size <= (uint32_t) (n < 0 ? 0 : n))
            size <<= 1;
        buf.assign (size, 0.0f);
        write = 0;
        mask = size - 1;
    }

    float at (int64_t index) const noexcept { return buf[(size_t) ((uint64_t) index & mask)]; }
    float& at (int64_t index) noexcept { return buf[(size_t) ((uint64_t) index & mask)]; }

    /** Linear interpolation at a fractional (possibly negative) position. */
    float readAt (double position) const noexcept
    {
        const double base = std::floor (position);
        const auto i0 = (int64_t) base;
        const auto frac = (float) (position - base);
        const float a = at (i0);
        return a + (at (i0 + 1) - a) * frac;
    }
};
} // namespace vn
