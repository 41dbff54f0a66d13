#pragma once

#include <type_traits>

// Arithmetic written once over its value type runs on a float (one channel) or on a GCC vector
// (one channel of several voices in its lanes). + - * / and comparisons with ?: read the same on
// both, and a float operand applies to every lane; these are the few operations that do not.
namespace vn::lanes
{
/** x in every lane. */
template <typename T>
[[gnu::always_inline]] inline T splat (float x) noexcept
{
    T v {};
    return v + x;
}

/** Sets lane i of v to x (a float has the one lane, whatever i). */
template <typename T>
[[gnu::always_inline]] inline void setLane (T& v, int i, float x) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        v = x, (void) i;
    else
        v[i] = x;
}

/** Lane i of v. */
template <typename T>
[[gnu::always_inline]] inline float lane (const T& v, int i) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return (void) i, v;
    else
        return v[i];
}
} // namespace vn::lanes
