#pragma once

// The drive's block loops, written once for every instruction set. Include only from a file
// built for one set (Drive.cpp, DriveAvx2.cpp, DriveAvx512.cpp), with the Build tag in an unnamed
// namespace there, so every instance stays inside the build it was made for.
//
// A shape has no memory from one sample to the next, so a vector takes several samples of one
// channel at once; the few left over at a channel's end take the same arithmetic over a float.
#include "engine/DriveSteps.h"

#include <cstring>

namespace vn::driveSteps::loops
{
template <class Build, typename V, typename Shape>
[[gnu::always_inline]] inline void channel (const Shape shape, float* x, int n) noexcept
{
    constexpr int width = (int) (sizeof (V) / sizeof (float));
    int i = 0;
    for (; i + width <= n; i += width)
    {
        V v;
        std::memcpy (&v, x + i, sizeof (v));
        v = shape (v);
        std::memcpy (x + i, &v, sizeof (v));
    }
    for (; i < n; ++i)
        x[i] = shape (x[i]);
}

template <class Build, typename V, typename Shape>
[[gnu::always_inline]] inline void channels (const Shape shape, float* left, float* right, int n) noexcept
{
    channel<Build, V> (shape, left, n);
    channel<Build, V> (shape, right, n);
}

/** n samples of both channels in place, V's lanes at a time. */
template <class Build, typename V>
void run (const Setting& s, float* left, float* right, int n) noexcept
{
    switch (s.shape)
    {
        case DriveShape::tube: channels<Build, V> (s.tube, left, right, n); break;
        case DriveShape::fold: channels<Build, V> (s.fold, left, right, n); break;
        case DriveShape::crush: channels<Build, V> (s.crush, left, right, n); break;
        case DriveShape::rectify: channels<Build, V> (s.rectify, left, right, n); break;
        case DriveShape::off: break;
    }
}
} // namespace vn::driveSteps::loops
