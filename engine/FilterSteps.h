#pragma once

#include "engine/Filter.h"
#include "engine/LaneValue.h"
#include "engine/Svf.h"

// Each voice filter type's arithmetic, written once over its value type: a float carries one
// channel of one voice (Filter::process and tick), a vector one channel of several voices in its
// lanes (FilterLanes). A kernel takes its type's states and coefficients from one channel of a
// Filter into a lane, steps one sample, and gives the states back; a lane runs exactly the float
// expressions in the same order, so both paths give the same bits (the engine is built without
// fused multiply-adds). A new type is one kernel here and one line in forKernel. The comb, whose
// delay line no vector can share, is written in Filter.cpp alone.
//
// Everything here is always inlined, so no copy built for one instruction set is ever emitted
// where the linker could hand it to code built for another.
namespace vn::filterSteps
{
template <typename T>
[[gnu::always_inline]] inline void loadSection (qs::SvfSection<T>& s, int lane, const qs::Svf& from) noexcept
{
    lanes::setLane (s.ic1eq, lane, from.ic1eq);
    lanes::setLane (s.ic2eq, lane, from.ic2eq);
    lanes::setLane (s.k, lane, from.k);
    lanes::setLane (s.a1, lane, from.a1);
    lanes::setLane (s.a2, lane, from.a2);
    lanes::setLane (s.a3, lane, from.a3);
}

template <typename T>
[[gnu::always_inline]] inline void storeSection (const qs::SvfSection<T>& s, int lane, qs::Svf& to) noexcept
{
    to.ic1eq = lanes::lane (s.ic1eq, lane);
    to.ic2eq = lanes::lane (s.ic2eq, lane);
}

/** "LP 12", "BP", "HP", "NOTCH": one section, the output picked from its outputs. */
template <FilterType type, typename T>
struct OneSection
{
    qs::SvfSection<T> s;

    [[gnu::always_inline]] inline void load (int lane, const Filter& f, int c) noexcept { loadSection (s, lane, f.svf[c]); }
    [[gnu::always_inline]] inline void store (int lane, Filter& f, int c) const noexcept { storeSection (s, lane, f.svf[c]); }

    [[gnu::always_inline]] inline T step (const T& x) noexcept
    {
        const qs::SvfOut<T> o = s.tick (x);
        if constexpr (type == FilterType::lowPass12)
            return o.lp;
        else if constexpr (type == FilterType::bandPass)
            return o.bp * 1.4f;
        else if constexpr (type == FilterType::highPass)
            return o.hp;
        else
        {
            static_assert (type == FilterType::notch);
            return o.lp + o.hp;
        }
    }
};

/** "LP 24": two low-pass sections in series. */
template <typename T>
struct TwoSections
{
    qs::SvfSection<T> first, second;

    [[gnu::always_inline]] inline void load (int lane, const Filter& f, int c) noexcept
    {
        loadSection (first, lane, f.svf[c]);
        loadSection (second, lane, f.svf[2 + c]);
    }
    [[gnu::always_inline]] inline void store (int lane, Filter& f, int c) const noexcept
    {
        storeSection (first, lane, f.svf[c]);
        storeSection (second, lane, f.svf[2 + c]);
    }

    [[gnu::always_inline]] inline T step (const T& x) noexcept { return second.tick (first.tick (x).lp).lp; }
};

/** "FORMANT": three band-passes on the same input, mixed. */
template <typename T>
struct Formants
{
    qs::SvfSection<T> f[3];

    [[gnu::always_inline]] inline void load (int lane, const Filter& filter, int c) noexcept
    {
        for (int j = 0; j < 3; ++j)
            loadSection (f[j], lane, filter.svf[4 + 3 * c + j]);
    }
    [[gnu::always_inline]] inline void store (int lane, Filter& filter, int c) const noexcept
    {
        for (int j = 0; j < 3; ++j)
            storeSection (f[j], lane, filter.svf[4 + 3 * c + j]);
    }

    [[gnu::always_inline]] inline T step (const T& x) noexcept
    {
        const T b1 = f[0].tick (x).bp;
        const T b2 = f[1].tick (x).bp;
        const T b3 = f[2].tick (x).bp;
        return (b1 + 0.7f * b2 + 0.45f * b3) * 1.6f;
    }
};

/** The ladder's output gain at feedback k, which makes up for the level the feedback takes. */
[[gnu::always_inline]] inline float ladderGain (float k) noexcept { return 1.0f + 0.35f * k; }

/** "STEGE": four one-pole stages behind a saturated feedback sum. */
template <typename T>
struct Ladder
{
    T s[4];
    T g, k, gain;

    [[gnu::always_inline]] inline void load (int lane, const Filter& f, int c) noexcept
    {
        for (int j = 0; j < 4; ++j)
            lanes::setLane (s[j], lane, f.ladder[c][j]);
        lanes::setLane (g, lane, f.ladderG);
        lanes::setLane (k, lane, f.ladderK);
        lanes::setLane (gain, lane, ladderGain (f.ladderK));
    }
    [[gnu::always_inline]] inline void store (int lane, Filter& f, int c) const noexcept
    {
        for (int j = 0; j < 4; ++j)
            f.ladder[c][j] = lanes::lane (s[j], lane);
    }

    [[gnu::always_inline]] inline T step (const T& x) noexcept
    {
        T in = saturate (x - k * s[3]);
        for (int j = 0; j < 4; ++j)
        {
            const T v = g * (in - s[j]);
            const T y = s[j] + v;
            s[j] = y + v;
            in = y;
        }
        return in * gain;
    }
};

/** The two filters' outputs in the parallel routing: their mean. */
[[gnu::always_inline]] inline float parallelMix (float first, float second) noexcept { return (first + second) * 0.5f; }

template <typename Kernel>
struct KernelTag
{
    using type = Kernel;
};

/** Calls visit (KernelTag<K>()) with the kernel K of the type over T; false (and no call) for a
    type without one ("AV", "KAM"). */
template <typename T, typename Visit>
[[gnu::always_inline]] constexpr bool forKernel (FilterType type, Visit&& visit) noexcept
{
    switch (type)
    {
        case FilterType::lowPass12: visit (KernelTag<OneSection<FilterType::lowPass12, T>>()); return true;
        case FilterType::bandPass: visit (KernelTag<OneSection<FilterType::bandPass, T>>()); return true;
        case FilterType::highPass: visit (KernelTag<OneSection<FilterType::highPass, T>>()); return true;
        case FilterType::notch: visit (KernelTag<OneSection<FilterType::notch, T>>()); return true;
        case FilterType::lowPass24: visit (KernelTag<TwoSections<T>>()); return true;
        case FilterType::ladder: visit (KernelTag<Ladder<T>>()); return true;
        case FilterType::formant: visit (KernelTag<Formants<T>>()); return true;
        case FilterType::off:
        case FilterType::comb: return false;
    }
    return false; // a type outside the list passes the signal
}
} // namespace vn::filterSteps
