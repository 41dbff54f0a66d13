#pragma once

#include "DspMath.h"

#include <cmath>

namespace qs
{
/** Topology-preserving state-variable filter section. */
struct Svf
{
    float ic1eq = 0.0f, ic2eq = 0.0f;
    float g = 0.0f, k = 1.4f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    struct Out
    {
        float lp, bp, hp;
    };

    void set (float cutoff, float q, float sampleRate) noexcept
    {
        const float fc = std::fmin (std::fmax (cutoff, 10.0f), 0.45f * sampleRate);
        g = std::tan (vn::dsp::pi * fc / sampleRate);
        k = 1.0f / std::fmin (std::fmax (q, 0.3f), 30.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    Out tick (float x) noexcept
    {
        const float d = x - ic2eq;
        const float bp = a1 * ic1eq + a2 * d;
        const float lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        return { lp, bp, x - k * bp - lp };
    }

    void clear() noexcept { ic1eq = ic2eq = 0.0f; }
};
} // namespace qs
