#pragma once

#include "engine/DspMath.h"
#include "engine/PhaseWarp.h"

#include <cmath>
#include <cstdint>

// The per-sample parts of a voice (hub, wavetable chambers, noise), computed stage by stage over
// one control sub-block of at most 32 samples. Everything that depends only on parameters and
// modulation is worked out by the caller once per sub-block; these loops do arithmetic only.
namespace vn::osc
{
constexpr int subBlock = 32;
constexpr int maxUnison = 7;
constexpr int lanes = 8; // unison oscillators are processed side by side in 8 lanes (one spare)

/** One chamber's set-up for a sub-block. */
struct Chamber
{
    int n = 1;                   // unison oscillators, 1..7
    float inc[lanes] = {};       // phase increments in cycles per sample
    float gainL[lanes] = {};     // pan gain x chamber level
    float gainR[lanes] = {};
    const float* frame0 = nullptr; // level k of the two frames around the position
    const float* frame1 = nullptr;
    float frameMix = 0.0f;       // weight of frame1
    const float* cycle = nullptr; // when set: the two frames already blended, size + 1 samples
    int32_t size = 64;           // samples per cycle of level k (a power of two)
    int32_t warpMode = warpOff;  // a WarpMode
    float warpAmount = 0.0f;
};

/** The fractional part of a (non-negative) phase increment: the accumulators then stay in [0, 1)
    with a single conditional subtraction however large the increment is. Always inlined, as
    everything here the builds for each instruction set use (Kernels.h): no copy of one build is
    ever emitted where the linker could hand it to another. */
[[gnu::always_inline]] inline double wrapIncrement (float inc) noexcept
{
    const double d = (double) inc;
    return d < 1.0 ? d : d - std::floor (d);
}

/** The two frames of a level blended at `mix` into one cycle of size samples plus a copy of the
    first one at the end, so that a read needs neither a second frame nor an index wrap. The
    same bilinear interpolation as reading both frames, in the other order. */
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;

// A control cell may be rendered in several pieces (a host block can end inside it). Every
// phase is formed from the cell's first phase and the sample's place in the cell, start +
// (done + s + 1) x increment for sample s of a piece that begins `done` samples into the cell,
// so the pieces give the same bits as the whole cell.

/** Writes sin(2 pi phase) per sample of the piece into out, and the phase after its last sample
    into `phase` (`start` is the phase at the cell's start). When wanted is false only the phase
    moves on. */
void hub (double start, int done, double& phase, float inc, int len, bool wanted, float* out) noexcept;

/** Renders one chamber over a piece of len samples that begins `done` samples into its cell:
    the phases from `start` (each oscillator's phase at the cell's start), warp, the per-sample
    phase offset pm (in cycles) added, the table read and the oscillators added into outL/outR
    (panned, at the chamber level) and into sum (unpanned, unscaled; may be null). `phases`
    receives the phases after the piece's last sample; it may be `start` itself. */
void chamber (const Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;

/** State of a voice's noise source. */
struct Noise
{
    uint32_t rng;
    float colourState, colourCoef, lowState, lowCoef;
};

/** Adds coloured noise at `level` (times 0.5) into both outputs over len samples. */
void noise (Noise& state, float level, int len, float* outL, float* outR) noexcept;

/** The same with the level ramping through a piece of its control cell. */
void noise (Noise& state, dsp::Ramp level, int len, float* outL, float* outR) noexcept;

/** One voice's noise over a piece of its cell: its state, its level (steady where both ends are
    the same) and the pair it adds into. */
struct NoiseVoice
{
    Noise* state;
    dsp::Ramp level;
    float* outL;
    float* outR;
};

/** The noise of `count` voices over len samples (at most a sub-block), each bit for bit as
    noise() adds it (the steady form where its level does not move), across voices in lanes. */
void noiseVoices (const NoiseVoice* voices, int count, int len) noexcept;

/** sin(2 pi x) for x in [0, 1) in single precision, without a library call (vectorises). */
[[gnu::always_inline]] inline float sin2pi (float x) noexcept
{
    // Reduce to t in [-1, 1) with sin(2 pi x) = sin(pi t), then fold into [-0.5, 0.5].
    const float y = x - (float) (int32_t) (x + 0.5f);
    const float t = y + y;
    const float a = t < 0.0f ? -t : t;
    const float folded = a > 0.5f ? 1.0f - a : a;
    const float z = dsp::pi * folded;
    const float z2 = z * z;
    const float p = z * (1.0f + z2 * (-1.6666667e-1f + z2 * (8.3333333e-3f + z2 * (-1.9841270e-4f + z2 * (2.7557319e-6f + z2 * -2.5052108e-8f)))));
    return t < 0.0f ? -p : p;
}

/** The hub's sine over len samples of the phases start + (done + s + 1) x step reduced to [0, 1):
    the loop of the portable and AVX2 builds. */
[[gnu::always_inline]] inline void hubWave (double start, double step, int done, int len, float* out) noexcept
{
    for (int s = 0; s < len; ++s)
    {
        const double x = start + (double) (done + s + 1) * step;
        out[s] = sin2pi ((float) (x - (double) (int32_t) x));
    }
}
} // namespace vn::osc
