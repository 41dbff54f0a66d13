// The sub-block oscillator loops against a plain per-sample rendering of the same definition.

#include "engine/Kernels.h"
#include "engine/OscBlock.h"

#include "test_kernels_support.h"
#include "test_voice_render_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr float twoPi = 6.2831853f;

/** Two frames of one level: a smooth, periodic, distinct waveform per frame. */
struct TwoFrames
{
    explicit TwoFrames (int n) : size (n), f0 ((size_t) n), f1 ((size_t) n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float t = (float) i / (float) n;
            f0[(size_t) i] = 0.6f * std::sin (twoPi * t) + 0.2f * std::sin (3.0f * twoPi * t + 0.4f);
            f1[(size_t) i] = 0.5f * std::sin (twoPi * t + 1.0f) + 0.3f * std::sin (2.0f * twoPi * t);
        }
    }
    int size;
    std::vector<float> f0, f1;
};

/** A chamber of n oscillators reading `tables` (or their blended `cycle`, when given), oscillator
    i at increment inc (i), its left gain rising and its right gain falling by `gainRStep`. */
template <typename Increment>
vn::osc::Chamber chamberOver (const TwoFrames& tables, const float* cycle, float frameMix, int mode, float amount, int n, float gainRStep,
                              Increment inc)
{
    vn::osc::Chamber c;
    c.n = n;
    for (int i = 0; i < n; ++i)
    {
        c.inc[i] = inc (i);
        c.gainL[i] = 0.3f + 0.05f * (float) i;
        c.gainR[i] = 0.6f - gainRStep * (float) i;
    }
    c.frame0 = tables.f0.data();
    c.frame1 = tables.f1.data();
    c.frameMix = frameMix;
    c.cycle = cycle;
    c.size = tables.size;
    c.warpMode = mode;
    c.warpAmount = amount;
    return c;
}

/** One sample of one chamber as the definition reads, oscillator by oscillator. */
void referenceChamber (const vn::osc::Chamber& c, double* phases, float pm, float& l, float& r, float& sum)
{
    for (int i = 0; i < c.n; ++i)
    {
        phases[i] += (double) c.inc[i];
        phases[i] -= std::floor (phases[i]); // wrap by the fractional part
        const float ph = (float) phases[i];
        float w = reference::warp (c.warpMode, ph, c.warpAmount) + pm;
        w = w - std::floor (w);
        const float xx = w * (float) c.size;
        int i0 = (int) xx;
        const float fx = xx - (float) i0;
        i0 &= c.size - 1;
        const int i1 = (i0 + 1) & (c.size - 1);
        const float s0 = c.frame0[i0] + (c.frame0[i1] - c.frame0[i0]) * fx;
        const float s1 = c.frame1[i0] + (c.frame1[i1] - c.frame1[i0]) * fx;
        const float v = s0 + (s1 - s0) * c.frameMix;
        l += v * c.gainL[i];
        r += v * c.gainR[i];
        sum += v;
    }
}

struct ChamberCase
{
    int mode;
    float amount;
    int n;
    float baseInc;
    float pmDepth;
};
} // namespace

TEST (VoiceRenderOsc, ChamberMatchesPerSampleDefinition)
{
    const ChamberCase cases[] = {
        { 0, 0.0f, 1, 0.0045833f, 0.0f },  // A4 at 96 kHz, plain
        { 1, 0.7f, 3, 0.013f, 0.8f },      // bend with phase modulation
        { 2, 0.5f, 7, 0.0021f, 2.5f },     // mirror, full unison, deep modulation
        { 3, 0.9f, 5, 0.031f, 0.3f },      // sync
        { 4, 0.35f, 2, 0.0071f, 1.7f },    // quantise
        { 0, 0.0f, 7, 1.37f, 0.5f },       // increments of one cycle or more per sample
        { 3, 1.0f, 4, 0.49f, -3.0f },      // negative offsets wrap as well
    };
    const TwoFrames tables (512);
    std::vector<float> cycle (2 * 512 + 1);
    vn::osc::blendFrames (tables.f0.data(), tables.f1.data(), 0.3f, tables.size, cycle.data());

    for (const bool blended : { false, true })
    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (tc.mode) + " n " + std::to_string (tc.n) + " inc " + std::to_string (tc.baseInc)
                      + (blended ? " blended" : " two frames"));
        const auto c = chamberOver (tables, blended ? cycle.data() : nullptr, 0.3f, tc.mode, tc.amount, tc.n, 0.05f,
                                    [&] (int i) { return tc.baseInc * (1.0f + 0.01f * (float) i); });

        double phases[vn::osc::maxUnison] = { 0.1, 0.25, 0.5, 0.75, 0.9, 0.05, 0.6 };
        double refPhases[vn::osc::maxUnison];
        std::copy (phases, phases + vn::osc::maxUnison, refPhases);

        float maxError = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            const int len = block % 7 == 6 ? 13 : vn::osc::subBlock; // a short last sub-block now and then
            float pm[vn::osc::subBlock], l[vn::osc::subBlock] = {}, r[vn::osc::subBlock] = {}, sum[vn::osc::subBlock] = {};
            for (int s = 0; s < len; ++s)
                pm[s] = tc.pmDepth * std::sin (0.05f * (float) (block * 32 + s));
            vn::osc::chamber (c, phases, 0, phases, pm, len, l, r, sum);

            for (int s = 0; s < len; ++s)
            {
                float rl = 0.0f, rr = 0.0f, rs = 0.0f;
                referenceChamber (c, refPhases, pm[s], rl, rr, rs);
                maxError = std::max ({ maxError, std::abs (l[s] - rl), std::abs (r[s] - rr), std::abs (sum[s] - rs) });
            }
        }
        EXPECT_LT (maxError, 2e-4f);
        for (int i = 0; i < tc.n; ++i)
        {
            EXPECT_GE (phases[i], 0.0);
            EXPECT_LT (phases[i], 1.0);
            EXPECT_NEAR (phases[i], refPhases[i], 1e-9);
        }
    }
}

namespace
{
using ChamberFn = void (*) (const vn::osc::Chamber&, const double*, int, double*, const float*, int, float*, float*, float*);

/** One run of a chamber kernel over a few cells: what it wrote and where its phases ended. */
struct ChamberRun
{
    std::vector<float> left, right, sum;
    std::vector<double> phases;

    bool operator== (const ChamberRun& o) const
    {
        const auto same = [] (const auto& a, const auto& b)
        { return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0; };
        return same (left, o.left) && same (right, o.right) && same (sum, o.sum) && same (phases, o.phases);
    }
};

/** Runs cells of a note's first cells and a chunk's end, each whole or cut into pieces of at
    most `piece` samples (as calls that end inside a cell render it); the outputs hold a signal
    already (chamber A adds to B). */
ChamberRun runChamber (ChamberFn fn, const vn::osc::Chamber& c, bool withSum, int piece = vn::osc::subBlock)
{
    constexpr int lengths[] = { 32, 13, 32, 1, 8, 31, 7, 32 };
    ChamberRun run;
    run.phases = { 0.1, 0.25, 0.5, 0.75, 0.9, 0.05, 0.999999 };
    for (const int length : lengths)
    {
        const std::vector<double> start = run.phases;
        for (int done = 0; done < length;)
        {
            const int len = std::min (piece, length - done);
            float pm[vn::osc::subBlock], l[vn::osc::subBlock], r[vn::osc::subBlock], sum[vn::osc::subBlock];
            for (int s = 0; s < len; ++s)
            {
                const auto t = (float) (run.left.size() + (size_t) s);
                pm[s] = 3.1f * std::sin (0.37f * t) - 0.4f; // deep offsets of either sign
                l[s] = 0.01f * t;
                r[s] = -0.02f * t;
                sum[s] = 0.5f - 0.003f * t;
            }
            fn (c, start.data(), done, run.phases.data(), pm, len, l, r, withSum ? sum : nullptr);
            run.left.insert (run.left.end(), l, l + len);
            run.right.insert (run.right.end(), r, r + len);
            if (withSum)
                run.sum.insert (run.sum.end(), sum, sum + len);
            done += len;
        }
    }
    return run;
}
} // namespace

TEST (VoiceRenderOsc, EveryChamberBuildGivesTheSameBits)
{
    // The chamber that runs (picked for this processor) and every build this machine can run,
    // picked by hand from the kernel table, against the portable loops: every warp mode, 1..7
    // oscillators, the largest, a middle and the smallest table level, the blended cycle and the
    // two frames, with and without the sum.
    std::vector<std::pair<const char*, ChamberFn>> builds { { "chosen", vn::osc::chamber } };
    for (const auto isa : buildsThisProcessorRuns())
        builds.push_back ({ vn::kernels::name (isa), vn::kernels::table (isa).chamber });
    const ChamberFn portable = vn::kernels::table (vn::kernels::Isa::portable).chamber;

    for (const int size : { 2048, 512, 64 })
    {
        const TwoFrames tables (size);
        std::vector<float> cycle ((size_t) size + 1);
        vn::osc::blendFrames (tables.f0.data(), tables.f1.data(), 0.37f, size, cycle.data());
        for (int mode = 0; mode < vn::osc::numWarpModes; ++mode)
        for (int n = 1; n <= vn::osc::maxUnison; ++n)
        for (const bool blended : { false, true })
        for (const bool withSum : { false, true })
        {
            // From a low note to increments above one cycle per sample.
            const auto c = chamberOver (tables, blended ? cycle.data() : nullptr, 0.37f, mode, 0.15f + 0.17f * (float) mode, n, 0.07f, [&] (int i)
                                        { return (i == 6 ? 1.37f : 0.0003f * std::pow (3.1f, (float) i)) * (1.0f + 0.01f * (float) mode); });

            // Every build whole and in pieces of 5 and of 1 sample: the bits of the portable loops
            // over whole cells.
            const ChamberRun expected = runChamber (portable, c, withSum);
            for (const auto& [name, fn] : builds)
                for (const int piece : { vn::osc::subBlock, 5, 1 })
                    EXPECT_TRUE (runChamber (fn, c, withSum, piece) == expected)
                        << name << ": size " << size << " mode " << mode << " n " << n << (blended ? " blended" : " two frames")
                        << (withSum ? " with sum" : "") << " pieces of " << piece;
        }
    }
}

TEST (VoiceRenderOsc, BlendedCycleIsTheSameInEveryBuild)
{
    const auto builds = buildsThisProcessorRuns();
    for (const int size : { 2048, 512, 64 })
    {
        const TwoFrames tables (size);
        std::vector<float> expected ((size_t) size + 1);
        for (int i = 0; i < size; ++i)
            expected[(size_t) i] = tables.f0[(size_t) i] + (tables.f1[(size_t) i] - tables.f0[(size_t) i]) * 0.37f;
        expected[(size_t) size] = expected[0];

        const auto check = [&] (const char* name, auto blend)
        {
            std::vector<float> cycle ((size_t) size + 1, -1.0f);
            blend (cycle.data());
            EXPECT_EQ (std::memcmp (cycle.data(), expected.data(), cycle.size() * sizeof (float)), 0) << name << " size " << size;
        };
        check ("chosen", [&] (float* out) { vn::osc::blendFrames (tables.f0.data(), tables.f1.data(), 0.37f, size, out); });
        for (const auto isa : builds)
            check (vn::kernels::name (isa), [&] (float* out)
                   { vn::kernels::table (isa).blendFrames (tables.f0.data(), tables.f1.data(), 0.37f, size, out); });
    }
}

TEST (VoiceRenderOsc, LargeIncrementsWrapByTheirFractionalPart)
{
    // An increment below 1 wraps exactly as a single subtraction would; above 1 the phase
    // still stays in [0, 1) and advances by the increment's fractional part.
    EXPECT_EQ (vn::osc::wrapIncrement (0.75f), 0.75);
    EXPECT_NEAR (vn::osc::wrapIncrement (3.25f), 0.25, 1e-12);

    double phase = 0.5;
    float out[vn::osc::subBlock];
    vn::osc::hub (phase, 0, phase, 16.0f * 1.4f, vn::osc::subBlock, true, out);
    EXPECT_GE (phase, 0.0);
    EXPECT_LT (phase, 1.0);
    EXPECT_NEAR (phase, std::fmod (0.5 + 32.0 * (double) (16.0f * 1.4f), 1.0), 1e-6);
}

TEST (VoiceRenderOsc, HubIsTheSameInEveryBuild)
{
    // The hub as each sample's sin2pi of its phase, including the quarter and half cycles where
    // the sine's sign and the fold meet; a piece that begins `done` samples into its cell counts
    // its phases from the cell's start. The chosen build, and each build picked by hand.
    const auto builds = buildsThisProcessorRuns();
    const double starts[] = { 0.0, 0.25, 0.5, 0.123456789, 0.999999 };
    const float incs[] = { 0.25f, 0.125f, 0.0046f, 0.37f, 1.5f };
    for (const double start : starts)
    for (const float inc : incs)
    for (const int done : { 0, 7 })
    for (const int len : { vn::osc::subBlock - done, 17, 1 })
    {
        float expected[vn::osc::subBlock];
        const double step = vn::osc::wrapIncrement (inc);
        for (int s = 0; s < len; ++s)
        {
            const double x = start + (double) (done + s + 1) * step;
            expected[s] = vn::osc::sin2pi ((float) (x - (double) (int32_t) x));
        }
        const double end = start + (double) (done + len) * step;
        const auto check = [&] (const char* name)
        {
            float out[vn::osc::subBlock];
            double phase = -1.0;
            vn::osc::hub (start, done, phase, inc, len, true, out);
            EXPECT_EQ (std::memcmp (out, expected, (size_t) len * sizeof (float)), 0)
                << name << ": start " << start << " inc " << inc << " done " << done << " len " << len;
            EXPECT_EQ (phase, end - std::floor (end));
        };
        check ("chosen");
        for (const auto isa : builds)
        {
            const vn::kernels::Scoped use (isa);
            check (vn::kernels::name (isa));
        }
    }
}

TEST (VoiceRenderOsc, HubSineIsSinglePrecisionAccurate)
{
    float maxError = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float x = (float) i / 100000.0f;
        maxError = std::max (maxError, std::abs (vn::osc::sin2pi (x) - std::sin (twoPi * x)));
    }
    EXPECT_LT (maxError, 1e-6f);

    double phase = 0.0;
    float out[vn::osc::subBlock];
    vn::osc::hub (phase, 0, phase, 0.01f, vn::osc::subBlock, true, out);
    for (int s = 0; s < vn::osc::subBlock; ++s)
        EXPECT_NEAR (out[s], std::sin (twoPi * 0.01f * (float) (s + 1)), 1e-6f);
}

TEST (VoiceRenderOsc, NoiseFollowsItsGeneratorAndFilters)
{
    vn::osc::Noise st { 0x4BB6649Du, 0.0f, 0.3f, 0.0f, 0.02f };
    uint32_t x = st.rng;
    float colour = 0.0f, low = 0.0f;
    float l[vn::osc::subBlock] = {}, r[vn::osc::subBlock] = {};
    vn::osc::noise (st, 0.8f, vn::osc::subBlock, l, r);
    for (int s = 0; s < vn::osc::subBlock; ++s)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const float white = 2.0f * ((float) (x >> 8) * (1.0f / 16777216.0f)) - 1.0f;
        colour += (white - colour) * 0.3f;
        low += (colour - low) * 0.02f;
        EXPECT_FLOAT_EQ (l[s], (colour - low) * 0.8f * 0.5f);
        EXPECT_FLOAT_EQ (r[s], l[s]);
    }
    EXPECT_EQ (st.rng, x);
}

namespace
{
/** `count` voices' noise, each with its own generator, colour states and coefficients, and a
    level that holds or ramps through a cell that begins at its own sample, rendered in pieces
    of `piece` samples over cells of 32: every state and output after each piece. */
std::vector<float> runNoiseVoices (int count, int piece, bool ramps, bool laned, void (*noiseVoices) (const vn::osc::NoiseVoice*, int, int) noexcept)
{
    constexpr int cell = vn::osc::subBlock, cells = 3;
    std::vector<vn::osc::Noise> states ((size_t) count);
    std::vector<float> l ((size_t) (count * cell)), r ((size_t) (count * cell)), run;
    for (int i = 0; i < count; ++i)
        states[(size_t) i] = { 0x4BB6649Du ^ (0x9E3779B9u * (uint32_t) (i + 1)), 0.01f * (float) (i % 5) - 0.02f, 0.05f + 0.06f * (float) (i % 11),
                               0.003f * (float) (i % 3), 0.001f + 0.004f * (float) (i % 7) };
    for (int c = 0; c < cells; ++c)
        for (int done = 0; done < cell; done += piece)
        {
            const int len = std::min (piece, cell - done);
            std::vector<vn::osc::NoiseVoice> list;
            for (int i = 0; i < count; ++i)
            {
                // Every third voice steady, the rest ramp up or down (when ramps) from the last
                // cell's level; the buffers already hold the chambers' sum.
                const float level = 0.1f + 0.07f * (float) ((i + c) % 13);
                const float from = ramps && i % 3 != 0 ? 0.1f + 0.07f * (float) ((i + c + 5) % 13) : level;
                float* outL = &l[(size_t) (i * cell)];
                float* outR = &r[(size_t) (i * cell)];
                for (int s = 0; s < len; ++s)
                {
                    outL[s] = 0.25f * (float) (s - i);
                    outR[s] = -0.125f * (float) (s + c);
                }
                list.push_back ({ &states[(size_t) i], { from, level, done, cell }, outL, outR });
            }
            if (laned)
                noiseVoices (list.data(), count, len);
            else
                for (const auto& v : list)
                    v.level.moves() ? vn::osc::noise (*v.state, v.level, len, v.outL, v.outR)
                                    : vn::osc::noise (*v.state, v.level.from, len, v.outL, v.outR);
            for (int i = 0; i < count; ++i)
            {
                const auto& st = states[(size_t) i];
                float rngBits;
                std::memcpy (&rngBits, &st.rng, sizeof (rngBits));
                run.insert (run.end(), { rngBits, st.colourState, st.lowState });
                run.insert (run.end(), l.begin() + i * cell, l.begin() + i * cell + len);
                run.insert (run.end(), r.begin() + i * cell, r.begin() + i * cell + len);
            }
        }
    return run;
}
} // namespace

TEST (VoiceRenderOsc, EveryNoiseBuildGivesEachVoiceItsOwnNoiseBitForBit)
{
    // Across voices in lanes, in the chosen build and each build picked by hand, against each
    // voice's noise on its own: one voice, a part and a whole group of lanes, a group and one
    // more, every voice, and more than one pass holds; whole cells and pieces of them.
    std::vector<std::pair<const char*, void (*) (const vn::osc::NoiseVoice*, int, int) noexcept>> builds { { "chosen", vn::osc::noiseVoices } };
    for (const auto isa : buildsThisProcessorRuns())
        builds.push_back ({ vn::kernels::name (isa), vn::kernels::table (isa).noiseVoices });
    for (const int count : { 1, 5, 8, 9, 16, 19 })
    for (const int piece : { vn::osc::subBlock, 13, 8, 1 })
    for (const bool ramps : { false, true })
    {
        const auto expected = runNoiseVoices (count, piece, ramps, false, nullptr);
        for (const auto& [name, fn] : builds)
        {
            const auto got = runNoiseVoices (count, piece, ramps, true, fn);
            ASSERT_EQ (got.size(), expected.size());
            EXPECT_EQ (std::memcmp (got.data(), expected.data(), got.size() * sizeof (float)), 0)
                << name << ": " << count << " voices, pieces of " << piece << (ramps ? ", levels ramping" : ", levels steady");
        }
    }
}
