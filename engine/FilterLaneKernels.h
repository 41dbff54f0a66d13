#pragma once

#include "engine/Filter.h"

#include <cstdint>

// The laned voice filters: each kernel holds one filter type's states and coefficients for eight
// voices' channels and steps them one sample at a time, every lane computing exactly the
// expressions of Filter::process in the same order. Only engine/FilterLanes.cpp uses these,
// in a file built without fused multiply-adds.
namespace vn::filterLanes::kernels
{
typedef float V8 __attribute__ ((vector_size (32))); // a scalar operand applies to every lane

/** A state-variable section (qs::Svf) in eight lanes. */
struct SvfLanes
{
    V8 ic1eq, ic2eq, a1, a2, a3, k;

    void load (int lane, const qs::Svf& s) noexcept
    {
        ic1eq[lane] = s.ic1eq;
        ic2eq[lane] = s.ic2eq;
        a1[lane] = s.a1;
        a2[lane] = s.a2;
        a3[lane] = s.a3;
        k[lane] = s.k;
    }

    void store (int lane, qs::Svf& s) const noexcept
    {
        s.ic1eq = ic1eq[lane];
        s.ic2eq = ic2eq[lane];
    }

    [[gnu::always_inline]] inline void tick (const V8& x, V8& lp, V8& bp) noexcept
    {
        const V8 d = x - ic2eq;
        bp = a1 * ic1eq + a2 * d;
        lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
    }
};

/** The single-section types: the output picked from the section's outputs as Filter does. */
template <FilterType type>
struct OneSection
{
    SvfLanes s;

    void load (int lane, const Filter& f, int c) noexcept { s.load (lane, f.svf[c]); }
    void store (int lane, Filter& f, int c) const noexcept { s.store (lane, f.svf[c]); }

    [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
    {
        V8 lp, bp;
        s.tick (x, lp, bp);
        if constexpr (type == FilterType::lowPass12)
            y = lp;
        else if constexpr (type == FilterType::bandPass)
            y = bp * 1.4f;
        else
        {
            const V8 hp = x - s.k * bp - lp;
            if constexpr (type == FilterType::highPass)
                y = hp;
            else
                y = lp + hp;
        }
    }
};

struct TwoSections // "LP 24"
{
    SvfLanes first, second;

    void load (int lane, const Filter& f, int c) noexcept
    {
        first.load (lane, f.svf[c]);
        second.load (lane, f.svf[2 + c]);
    }
    void store (int lane, Filter& f, int c) const noexcept
    {
        first.store (lane, f.svf[c]);
        second.store (lane, f.svf[2 + c]);
    }

    [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
    {
        V8 lp, bp;
        first.tick (x, lp, bp);
        second.tick (lp, y, bp);
    }
};

struct Formants
{
    SvfLanes f1, f2, f3;

    void load (int lane, const Filter& f, int c) noexcept
    {
        f1.load (lane, f.svf[4 + 3 * c]);
        f2.load (lane, f.svf[5 + 3 * c]);
        f3.load (lane, f.svf[6 + 3 * c]);
    }
    void store (int lane, Filter& f, int c) const noexcept
    {
        f1.store (lane, f.svf[4 + 3 * c]);
        f2.store (lane, f.svf[5 + 3 * c]);
        f3.store (lane, f.svf[6 + 3 * c]);
    }

    [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
    {
        V8 lp, b1, b2, b3;
        f1.tick (x, lp, b1);
        f2.tick (x, lp, b2);
        f3.tick (x, lp, b3);
        y = (b1 + 0.7f * b2 + 0.45f * b3) * 1.6f;
    }
};

struct Ladder // "STEGE"
{
    V8 s0, s1, s2, s3, g, k, gain;

    void load (int lane, const Filter& f, int c) noexcept
    {
        s0[lane] = f.ladder[c][0];
        s1[lane] = f.ladder[c][1];
        s2[lane] = f.ladder[c][2];
        s3[lane] = f.ladder[c][3];
        g[lane] = f.ladderG;
        k[lane] = f.ladderK;
        gain[lane] = 1.0f + 0.35f * f.ladderK;
    }
    void store (int lane, Filter& f, int c) const noexcept
    {
        f.ladder[c][0] = s0[lane];
        f.ladder[c][1] = s1[lane];
        f.ladder[c][2] = s2[lane];
        f.ladder[c][3] = s3[lane];
    }

    [[gnu::always_inline]] inline static void stage (V8& in, V8& s, const V8& g) noexcept
    {
        const V8 v = g * (in - s);
        const V8 y = s + v;
        s = y + v;
        in = y;
    }

    [[gnu::always_inline]] inline void step (const V8& x, V8& y) noexcept
    {
        // saturate() of Filter.h, lane-wise: clamp to +-4.5, then the rational curve.
        V8 u = x - k * s3;
        constexpr V8 lo = { -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f, -4.5f };
        constexpr V8 hi = { 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f };
        u = u < lo ? lo : u;
        u = u > hi ? hi : u;
        const V8 u2 = u * u;
        V8 in = u * (27.0f + u2) / (27.0f + 9.0f * u2);
        stage (in, s0, g);
        stage (in, s1, g);
        stage (in, s2, g);
        stage (in, s3, g);
        y = in * gain;
    }
};
} // namespace vn::filterLanes::kernels
