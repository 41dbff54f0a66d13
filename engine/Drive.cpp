#include "Filter.h"

#include <cmath>

namespace vn
{
namespace
{
/** Nearest integer, halfway cases away from zero; exact for |v| below 2^23 and branch-free
    (the fraction v - trunc(v) is exact, so the half test is too). */
inline float roundHalfAway (float v) noexcept
{
    const auto t = (float) (int32_t) v;
    const float frac = v - t;
    return t + (frac >= 0.5f ? 1.0f : 0.0f) - (frac <= -0.5f ? 1.0f : 0.0f);
}

// Each shape runs over one channel; the shape's constants are set up once per block.
template <typename Shape>
void apply (float* left, float* right, int n, Shape shape) noexcept
{
    for (int i = 0; i < n; ++i)
        left[i] = shape (left[i]);
    for (int i = 0; i < n; ++i)
        right[i] = shape (right[i]);
}
} // namespace

void processDrive (DriveShape shape, float amount, float* left, float* right, int n) noexcept
{
    if (! (amount > 0.0001f) || n <= 0)
        return;
    const float a = std::fmin (amount, 1.0f);

    switch (shape)
    {
        case DriveShape::tube: // asymmetric soft clip, level kept roughly constant over the amount
        {
            const float g = 9.0f * a + 1.0f;
            const float bias = 0.15f * a;
            const float root = std::sqrt (g);
            apply (left, right, n, [=] (float y) { return saturate (y * g + bias) / root * 1.3f; });
            break;
        }
        case DriveShape::fold: // up to four reflections at +-1
        {
            const float g = 6.0f * a + 1.0f;
            apply (left, right, n, [=] (float y)
            {
                float z = y * g;
                for (int k = 0; k < 4; ++k) // an in-range value passes every step unchanged
                    z = z > 1.0f ? 2.0f - z : (z < -1.0f ? -2.0f - z : z);
                return z * 0.8f;
            });
            break;
        }
        case DriveShape::crush: // saturate, then quantise to steps of 1 / N
        {
            const float g = 2.0f * a + 1.0f;
            const float steps = std::exp2 (12.0f - 9.0f * a);
            apply (left, right, n, [=] (float y) { return roundHalfAway (saturate (y * g) * steps) / steps; });
            break;
        }
        case DriveShape::rectify: // blend towards 2|y| - 0.5
            apply (left, right, n, [=] (float y) { return y + (2.0f * std::fabs (y) - 0.5f - y) * a; });
            break;
        case DriveShape::off:
            break;
    }
}
} // namespace vn
