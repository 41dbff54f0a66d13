#pragma once

#include "DspMath.h"

#include <cmath>

namespace qs
{
/** The outputs of one state-variable step. */
template <typename T>
struct SvfOut
{
    T lp, bp, hp;
};

/** One sample through a topology-preserving state-variable section: the recurrence every
    state-variable filter here runs, over its value type (a float, or a vector of lanes, where a
    float operand applies to every lane). k is the damping (1 / Q). */
template <typename T>
[[gnu::always_inline]] inline SvfOut<T> svfStep (T& ic1eq, T& ic2eq, const T& a1, const T& a2, const T& a3, const T& k,
                                                 const T& x) noexcept
{
    const T d = x - ic2eq;
    const T bp = a1 * ic1eq + a2 * d;
    const T lp = ic2eq + a2 * ic1eq + a3 * d;
    ic1eq = 2.0f * bp - ic1eq;
    ic2eq = 2.0f * lp - ic2eq;
    return { lp, bp, x - k * bp - lp };
}

/** The coefficients of a section whose prewarped gain is g = tan (pi fc / rate), damping k. */
inline void svfCoefficients (float g, float k, float& a1, float& a2, float& a3) noexcept
{
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

/** A section's states and coefficients over its value type. */
template <typename T>
struct SvfSection
{
    T ic1eq {}, ic2eq {};
    T k {}, a1 {}, a2 {}, a3 {};

    [[gnu::always_inline]] inline SvfOut<T> tick (const T& x) noexcept { return svfStep (ic1eq, ic2eq, a1, a2, a3, k, x); }
};

/** A section of one channel, with its cutoff law. */
struct Svf : SvfSection<float>
{
    using Out = SvfOut<float>;

    float g = 0.0f;

    Svf() noexcept { k = 1.4f; }

    void set (float cutoff, float q, float sampleRate) noexcept
    {
        const float fc = std::fmin (std::fmax (cutoff, 10.0f), 0.45f * sampleRate);
        g = std::tan (vn::dsp::pi * fc / sampleRate);
        k = 1.0f / std::fmin (std::fmax (q, 0.3f), 30.0f);
        svfCoefficients (g, k, a1, a2, a3);
    }

    void clear() noexcept { ic1eq = ic2eq = 0.0f; }
};
} // namespace qs
