/*
 * Checks the voice filter, the paired and multi-voice lane block forms, and the drive shapes.
 * Double-precision reference responses, built in this anonymous namespace, are compared with gains
 * measured by projecting rendered sines onto a complex exponential. The block-form tests give
 * identical random coefficients and inputs to two sets of filters, one run through the form under
 * test and one run the plain way, and demand bit-identical output. A filter is prepared at a rate,
 * which sizes its comb rings, before `set` picks a type, cutoff and resonance; a type change
 * clears the states. Stability, ladder self-oscillation, comb reset and the parameter name lists
 * are checked as well.
 */
#include "core/ParamLayout.h"
#include "engine/Filter.h"
#include "engine/FilterLanes.h"
#include "engine/Rng.h"

#include "test_kernels_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
using cd = std::complex<double>;
// Kept in double so the reference responses carry no float rounding of their own.
constexpr double pi = 3.14159265358979323846;

using Type = vn::FilterType;
// The tests also cast plain integers 0..8 to `Type`, so these aliases and `typeName` rely on the
// enum keeping this order.
constexpr Type off = Type::off, lp12 = Type::lowPass12, lp24 = Type::lowPass24, bp = Type::bandPass, hp = Type::highPass,
               notch = Type::notch, ladder = Type::ladder, comb = Type::comb, formant = Type::formant;
// Labels for failure messages and the printed response table, indexed by the enum's integer value.
const char* typeName (Type t)
{
    static const char* names[] = { "AV", "LP12", "LP24", "BP", "HP", "NOTCH", "STEGE", "KAM", "FORMANT" };
    return names[(int) t];
}

// Prepares at the rate, then sets type, cutoff and resonance, the order every test here uses, and
// returns the filter by value.
vn::Filter makeFilter (float rate, Type type, float cutoff, float res)
{
    vn::Filter f;
    f.prepare (rate);
    f.set (type, cutoff, res);
    return f;
}

//==============================================================================
// Linear responses the filter types are built to have, evaluated in double.

double clampedCutoff (double cutoff, double rate) { return cutoff < 20.0 ? 20.0 : std::min (cutoff, 0.45 * rate); }

/** One state-variable section: the bilinear image of 1 / (s^2 + k s + 1), prewarped at fc. */
struct SvfResponse
{
    // Complex gains of the low, band and high outputs of one section at one frequency.
    cd lp, bp, hp;
};

// Maps f to the analogue axis with tan(pi f / rate) / g, so s = j exactly at fc. At fc the
// denominator is j/q, which makes |lp| = |bp| = |hp| = q. The clamps mirror the section's own
// limits: 10 Hz to 0.45 x rate and Q 0.3 to 30, as the SvfSection test shows.
SvfResponse svfResponse (double f, double fc, double q, double rate)
{
    fc = std::clamp (fc, 10.0, 0.45 * rate);
    q = std::clamp (q, 0.3, 30.0);
    const double g = std::tan (pi * fc / rate);
    const cd s (0.0, std::tan (pi * f / rate) / g);
    const cd den = s * s + s / q + 1.0;
    return { 1.0 / den, s / den, s * s / den };
}

// Places the cutoff on a log scale, with 20 Hz giving x = 0 and 20 kHz giving x = 1, spreads x
// over the five rows (p = 4x) and interpolates formant j between adjacent rows. For example,
// 632.4555 Hz is 20 x 1000^0.5, so x = 0.5 and p = 2, which returns row 2 exactly. At x = 1, i is
// capped at 3 and the fraction is 1, which returns row 4.
double vowelFrequency (double cutoff, int j)
{
    // Five rows of three formant frequencies in Hz.
    static const double table[5][3] = { { 800, 1150, 2900 }, { 400, 2000, 2550 }, { 290, 2250, 3000 },
                                        { 450, 800, 2830 }, { 325, 700, 2530 } };
    const double x = std::log2 (cutoff / 20.0) / std::log2 (1000.0);
    if (x < 0) return table[0][j];
    if (x > 1) return table[4][j];
    const double p = 4 * x;
    const int i = std::min ((int) p, 3);
    return table[i][j] + (table[i + 1][j] - table[i][j]) * (p - i);
}

// Cutoff is clamped as the filter clamps it. Resonance maps to Q through res^2 x 18 + 0.5, so res
// 0 gives Q 0.5 and res 1 gives Q 18.5.
cd expectedResponse (Type type, double f, double cutoff, double res, double rate)
{
    cutoff = clampedCutoff (cutoff, rate);
    const double q = res * res * 18 + 0.5;
    const cd z1 = std::exp (cd (0.0, -2 * pi * f / rate)); // one sample of delay
    switch (type)
    {
        // A single section: at the cutoff its gain is Q, which gives 0.5 (-6 dB) at res 0 and 18.5
        // at res 1.
        case lp12: return svfResponse (f, cutoff, q, rate).lp;
        // Two sections in cascade: one fixed at Q 0.54 and one at 0.54 + 12 res^2, which matches
        // the k values SetUpLimitsAndCoefficients reads back (1/0.54 and 1/12.54).
        case lp24: return svfResponse (f, cutoff, 0.54, rate).lp * svfResponse (f, cutoff, res * res * 12 + 0.54, rate).lp;
        // The band-pass peaks at Q times this 1.4 make-up gain.
        case bp: return svfResponse (f, cutoff, q, rate).bp * 1.4;
        case hp: return svfResponse (f, cutoff, q, rate).hp;
        // lp + hp = (1 + s^2) / den, which is exactly zero at s = j, so the notch has no depth
        // limit at the cutoff.
        case notch: { const auto r = svfResponse (f, cutoff, q, rate); return r.lp + r.hp; }
        case ladder:
        {
            // Small-signal: four one-pole sections (state update s += 2G(in - s), output s + G(in - s)),
            // fed back from the last state of the previous sample.
            const double t = std::tan (pi * cutoff / rate), g = t / (1 + t), k = 4.1 * res;
            // One pole stage in z: s[n] = s[n-1] + 2g(x - s[n-1]) gives S = 2g / (1 - (1 - 2g)
            // z^-1).
            const cd state = 2 * g / (1.0 - (1 - 2 * g) * z1);
            // The stage output uses the previous state: y = s[n-1] + g(x - s[n-1]), which is g x +
            // (1 - g) z^-1 S x.
            const cd stage = g + (1 - g) * z1 * state;
            // The feedback taps the fourth stage's state one sample late: three stage outputs,
            // then that stage's state, then a delay.
            const cd u = 1.0 / (1.0 + k * z1 * state * std::pow (stage, 3));
            // The 1 + 0.35k make-up restores passband level as resonance removes it. At res 1, k =
            // 4.1 and the gain is 2.435.
            return (1 + 0.35 * k) * std::pow (stage, 4) * u;
        }
        case comb:
        {
            // The delay is rate / cutoff samples, never less than 2. At 1 kHz and 96 kHz that is
            // 96.
            const double d = std::max (2.0, rate / cutoff); // ring large enough in these cases
            const double c = std::ceil (d), fr = c - d;
            // A linear-interpolated tap with weight 1 - fr at c samples and fr at c - 1, which
            // averages to a delay of exactly d.
            const cd tap = (1 - fr) * std::pow (z1, c) + fr * std::pow (z1, c - 1);
            // A one-pole damper with DC gain 1 (0.6 / (1 - 0.4)) inside the loop.
            const cd damp = 0.6 / (1.0 - 0.4 * z1);
            // Loop gain is 0.77 res + 0.2, so res 0 gives 0.2 and res 1 gives 0.97, the feedback
            // values the SetUp test expects.
            const cd ring = 1.0 / (1.0 - (0.77 * res + 0.2) * damp * tap);
            // The delayed ring is mixed with the dry input, and the sum is scaled by 0.6.
            return 0.6 * (tap * ring + 1.0);
        }
        case formant:
        {
            // Formant Q is 4 at res 0 and 20 at res 1. Res 0.5 gives Q 12, the k = 1/12 the SetUp
            // test checks.
            const double fq = res * 16 + 4;
            // Three band-pass sections at the interpolated formants, weighted 1, 0.7 and 0.45,
            // with 1.6 overall.
            return 1.6 * (svfResponse (f, vowelFrequency (cutoff, 0), fq, rate).bp
                          + 0.7 * svfResponse (f, vowelFrequency (cutoff, 1), fq, rate).bp
                          + 0.45 * svfResponse (f, vowelFrequency (cutoff, 2), fq, rate).bp);
        }
        case off: return 1.0;
    }
    // Reached only by values outside the enum, which get unity gain.
    return 1.0;
}

/** Complex gain of a rendered sine: one second to settle, then a projection over one second
    (a whole number of cycles at integer frequencies). */
cd measureResponse (vn::Filter& filter, double f, double rate, double amplitude)
{
    // Settling is half the rate, so half a second. The projection spans one full second, so
    // integer frequencies complete whole cycles and no leakage enters the sum.
    const int settle = (int) rate / 2, length = (int) rate;
    constexpr int block = 32;
    float l[block], r[block];
    cd sum = 0.0;
    // Blocks of 32 may run past settle + length. The index check below ignores those extra samples
    // and the ones before settling.
    for (int start = 0; start < settle + length; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            // Phase comes from the absolute sample index, so successive blocks join without a
            // seam.
            const double phase = 2 * pi * f * (start + i) / rate;
            l[i] = (float) (amplitude * std::sin (phase));
            r[i] = l[i];
        }
        // Processes in place. Only the left output is projected; the right channel carries the
        // same sine.
        filter.process (l, r, block);
        for (int i = 0; i < block; ++i)
        {
            const int n = start + i;
            if (n >= settle && n < settle + length)
                sum += (double) l[i] * std::exp (cd (0.0, -2 * pi * f * n / rate));
        }
    }
    // x(n) = A sin(wn) projects to A / 2i; the output projects to H A / 2i.
    return sum / (double) length / (amplitude / cd (0.0, 2.0));
}

// The 1e-30 floor turns an exact zero, such as the ideal notch at its cutoff, into -600 dB rather
// than -infinity.
double dB (cd h) { return 20 * std::log10 (std::abs (h) + 1e-30); }

//==============================================================================
TEST (SvfSection, StartsAtDefaultsAndLimitsCutoffAndQ)
{
    // Before any set, a section has k = 1.4 and g = 0.
    qs::Svf s;
    EXPECT_EQ (s.k, 1.4f);
    EXPECT_EQ (s.g, 0.0f);
    EXPECT_EQ (s.ic1eq, 0.0f);

    // Cutoff 1 Hz is raised to 10 Hz, and Q 0.01 is raised to 0.3, so k = 1/0.3 = 3.333.
    s.set (1.0f, 0.01f, 48000.0f);
    EXPECT_FLOAT_EQ (s.g, std::tan (3.14159265f * 10.0f / 48000.0f));
    EXPECT_FLOAT_EQ (s.k, 3.3333333f);
    // Cutoff 1 MHz is held at 0.45 x 48 kHz, and Q 100 is held at 30, giving k = 1/30.
    s.set (1.0e6f, 100.0f, 48000.0f);
    EXPECT_NEAR (s.g, std::tan (pi * 0.45), 1e-5 * s.g);
    EXPECT_FLOAT_EQ (s.k, 0.033333335f);
    // These derived coefficients must follow g and k after every set.
    EXPECT_FLOAT_EQ (s.a1, 1.0f / (1.0f + s.g * (s.g + s.k)));
    EXPECT_FLOAT_EQ (s.a3, s.g * s.g * s.a1);
}

TEST (VoiceFilter, PrepareSizesTheCombRings)
{
    // Each length is a power of two, so mask = length - 1 can wrap indices. Each is at least rate
    // / 20 samples, the longest comb delay: at 96 kHz, 4800 samples fit in 8192.
    const struct { float rate; size_t length; } cases[] = {
        { 44100.0f, 4096 }, { 88200.0f, 8192 }, { 96000.0f, 8192 }, { 192000.0f, 16384 }, { 384000.0f, 32768 }
    };
    for (const auto& c : cases)
    {
        vn::Filter f;
        f.prepare (c.rate);
        EXPECT_EQ (f.sampleRate, c.rate);
        // Both channel rings are sized alike and start writing at index 0.
        for (const auto& ring : f.comb)
        {
            EXPECT_EQ (ring.buf.size(), c.length) << c.rate;
            EXPECT_EQ (ring.mask, c.length - 1);
            EXPECT_EQ (ring.write, 0u);
        }
    }
}

TEST (VoiceFilter, SetUpLimitsAndCoefficients)
{
    constexpr float rate = 96000.0f;
    // The 1 MHz cutoff is held at 43.2 kHz, so the delay is 96000 / 43200 = 2.22 samples. Res 0
    // gives feedback 0.2.
    auto f = makeFilter (rate, comb, 1.0e6f, 0.0f);
    EXPECT_NEAR (f.combDelay, 96000.0f / 43200.0f, 1e-5f); // cutoff held at 0.45 x rate
    EXPECT_FLOAT_EQ (f.combFeedback, 0.2f);
    // Cutoff 1 Hz is raised to 20 Hz, which gives 4800 samples. Res 2 is held at 1, since 0.77 x 2
    // + 0.2 would exceed 1.
    f.set (comb, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ (f.combDelay, 4800.0f);
    EXPECT_FLOAT_EQ (f.combFeedback, 0.97f);

    // At res 0 both cascade Qs are 0.54.
    f.set (lp24, 1000.0f, 0.0f);
    EXPECT_FLOAT_EQ (f.svf[0].k, 1.0f / 0.54f);
    EXPECT_FLOAT_EQ (f.svf[3].k, 1.0f / 0.54f);
    // At res 1 one section keeps Q 0.54 and the other reaches 12.54.
    f.set (lp24, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ (f.svf[1].k, 1.0f / 0.54f);
    EXPECT_FLOAT_EQ (f.svf[2].k, 1.0f / 12.54f);

    // Ladder feedback k is 4.1 x res, and the output make-up is 1 + 0.35k.
    f.set (ladder, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ (f.ladderK, 4.1f);
    EXPECT_FLOAT_EQ (1.0f + 0.35f * f.ladderK, 2.435f);

    // Formant: the knob's 0, 0.5 and 1 (cutoffs 20, 632.46, 20000 Hz) pick vowels 0, 2 and 4.
    const struct { float cutoff; float f1, f2, f3; } vowels[] = {
        { 20.0f, 800, 1150, 2900 }, { 632.4555f, 290, 2250, 3000 }, { 20000.0f, 325, 700, 2530 }, { 40000.0f, 325, 700, 2530 }
    };
    // The 40 kHz row checks that cutoffs above the top of the range stay on the last vowel row.
    for (const auto& v : vowels)
    {
        f.set (formant, v.cutoff, 0.5f);
        const float expected[] = { v.f1, v.f2, v.f3 };
        for (int j = 0; j < 3; ++j)
        {
            // Inverts g = tan(pi fc / rate) to read back each formant centre in Hz.
            const double fc = std::atan ((double) f.svf[4 + j].g) * rate / pi;
            EXPECT_NEAR (fc, expected[j], 0.05) << v.cutoff << " formant " << j;
            // The sections at indices 7..9 carry the same g as 4..6.
            EXPECT_EQ (f.svf[7 + j].g, f.svf[4 + j].g);
            // k = 1 / (0.5 x 16 + 4) at resonance 0.5.
            EXPECT_FLOAT_EQ (f.svf[4 + j].k, 1.0f / 12.0f);
        }
    }
}

// Gain below, at and above the cutoff of every type at both resonance extremes, measured
// from rendered sines against each type's linear response.
TEST (VoiceFilter, FrequencyResponseOfEveryType)
{
    // At 96 kHz the ratios below give 250 Hz to 4 kHz. These are integer frequencies, so the
    // projection covers whole cycles.
    constexpr double rate = 96000.0, cutoff = 1000.0;
    struct Row { Type type; double res; };
    const Row rows[] = { { off, 0 }, { lp12, 0 }, { lp12, 1 }, { lp24, 0 }, { lp24, 1 }, { bp, 0 }, { bp, 1 },
                         { hp, 0 }, { hp, 1 }, { notch, 0 }, { notch, 1 }, { ladder, 0 }, { ladder, 0.8 },
                         { comb, 0 }, { comb, 1 }, { formant, 0 }, { formant, 1 } };
    const double ratios[] = { 0.25, 1.0, 1.5, 4.0 };

    std::printf ("%-8s %4s %8s %10s %10s\n", "type", "res", "f/fc", "measured", "expected");
    for (const auto& row : rows)
        for (double ratio : ratios)
        {
            auto filter = makeFilter ((float) rate, row.type, (float) cutoff, (float) row.res);
            // The ladder is measured small so its saturator stays linear.
            const double amplitude = row.type == ladder ? 1e-3 : 0.25;
            const double f = cutoff * ratio;
            const double measured = dB (measureResponse (filter, f, rate, amplitude));
            const double expected = dB (expectedResponse (row.type, f, cutoff, row.res, rate));
            std::printf ("%-8s %4.1f %8.2f %10.3f %10.3f\n", typeName (row.type), row.res, ratio, measured, expected);
            // Where the reference falls below -50 dB (for instance the notch at its cutoff, -600
            // dB), only a ceiling of -45 dB is required, not a match within 0.05 dB.
            if (expected > -50.0)
                EXPECT_NEAR (measured, expected, 0.05) << typeName (row.type) << " res " << row.res << " at " << f << " Hz";
            else
                EXPECT_LT (measured, -45.0) << typeName (row.type) << " res " << row.res << " at " << f << " Hz";
        }
}

TEST (VoiceFilter, ResonanceShapesThePeak)
{
    constexpr double rate = 96000.0, cutoff = 2000.0;
    // LP 12 at resonance 1 is Q 18.5 at the cutoff; at 0 it is Q 0.5 (-6 dB).
    auto lo = makeFilter ((float) rate, lp12, (float) cutoff, 0.0f);
    auto hi = makeFilter ((float) rate, lp12, (float) cutoff, 1.0f);
    // At the cutoff the gain equals Q: 0.5 at res 0.
    EXPECT_NEAR (std::abs (measureResponse (lo, cutoff, rate, 0.25)), 0.5, 1e-3);
    // Q is 18.5 at res 1. The 0.01 input keeps the peak near 0.185.
    EXPECT_NEAR (std::abs (measureResponse (hi, cutoff, rate, 0.01)), 18.5, 0.05);
}

TEST (VoiceFilter, ParallelLowAndHighPassAtOneCutoffCancelAtTheCutoff)
{
    constexpr double rate = 96000.0, cutoff = 1000.0;
    // At the cutoff lp = -jQ and hp = +jQ, so their average cancels. Far from it, one output is
    // near 1 and the other near 0, which gives 0.5.
    auto f1 = makeFilter ((float) rate, lp12, (float) cutoff, 0.0f);
    auto f2 = makeFilter ((float) rate, hp, (float) cutoff, 0.0f);

    // Through the pair: (lp + hp) / 2, a notch at the cutoff and half gain far from it.
    auto gainAt = [&] (double f)
    {
        const int settle = (int) rate / 2, length = (int) rate;
        float l[64], r[64];
        cd sum = 0.0;
        for (int start = 0; start < settle + length; start += 64)
        {
            for (int i = 0; i < 64; ++i)
                l[i] = r[i] = (float) (0.5 * std::sin (2 * pi * f * (start + i) / rate));
            vn::processFilterPair (f1, f2, vn::FilterRouting::parallel, l, r, 64);
            for (int i = 0; i < 64; ++i)
                if (start + i >= settle)
                    sum += (double) r[i] * std::exp (cd (0.0, -2 * pi * f * (start + i) / rate));
        }
        // Divides out A / 2i, as in measureResponse; here the right channel is the one projected.
        return std::abs (sum / (double) length / (0.5 / cd (0.0, 2.0)));
    };
    EXPECT_LT (dB (gainAt (cutoff)), -50.0);
    EXPECT_NEAR (gainAt (50.0), 0.5, 0.01);
    EXPECT_NEAR (gainAt (20000.0), 0.5, 0.01);
}

TEST (VoiceFilter, BothRoutingsPassTheSignalWhenBothFiltersAreOff)
{
    // Prepared but never set, so the pair must pass both channels through bit for bit.
    vn::Filter f1, f2;
    f1.prepare (96000.0f);
    f2.prepare (96000.0f);
    std::vector<float> l (64), r (64);
    for (auto routing : { vn::FilterRouting::series, vn::FilterRouting::parallel })
    {
        for (int i = 0; i < 64; ++i)
        {
            l[(size_t) i] = std::sin (0.3f * (float) i);
            r[(size_t) i] = std::cos (0.7f * (float) i);
        }
        // Copies are taken before processing, so the comparison is exact, sample for sample.
        const auto l0 = l, r0 = r;
        vn::processFilterPair (f1, f2, routing, l.data(), r.data(), 64);
        EXPECT_EQ (l, l0) << (int) routing;
        EXPECT_EQ (r, r0) << (int) routing;
    }
}

// The block forms the voice renderer uses must give exactly what per-sample ticks give, in the
// routing's tick order, across type changes, modulated coefficients and odd block lengths.
TEST (VoiceFilter, BlockFormsMatchPerSampleTicks)
{
    // A fixed seed makes every failing case reproducible.
    qs::Rng rng;
    rng.state = 0x12345u;
    for (auto routing : { vn::FilterRouting::series, vn::FilterRouting::parallel })
        for (float rate : { 44100.0f, 96000.0f, 192000.0f })
        {
            vn::Filter a1, a2, b1, b2; // a: block forms, b: ticks
            for (auto* f : { &a1, &a2, &b1, &b2 })
                f->prepare (rate);

            for (int block = 0; block < 600; ++block)
            {
                // Both types step every 40 blocks through all nine. The second filter is offset by
                // 3 plus the routing, so the pairings differ between routings.
                const auto type1 = (Type) ((block / 40) % 9), type2 = (Type) ((block / 40 + 3 + (int) routing) % 9);
                // Cutoffs span 20 Hz to about 39.9 kHz (20 x 1000^1.1). At 44.1 kHz that passes
                // the 0.45 x rate clamp.
                const float c1 = 20.0f * std::pow (1000.0f, rng.nextFloat() * 1.1f), c2 = 20.0f * std::pow (1000.0f, rng.nextFloat() * 1.1f);
                // Resonance from -0.1 to 1.1 runs past both ends of its range.
                const float r1 = rng.nextFloat() * 1.2f - 0.1f, r2 = rng.nextFloat() * 1.2f - 0.1f;
                a1.set (type1, c1, r1); b1.set (type1, c1, r1);
                a2.set (type2, c2, r2); b2.set (type2, c2, r2);

                // Block lengths run from 1 to 64 samples.
                const int n = 1 + (int) (rng.next() % 64);
                float l[64], r[64], el[64], er[64];
                for (int i = 0; i < n; ++i)
                {
                    l[i] = el[i] = 2.0f * rng.nextFloat() - 1.0f;
                    r[i] = er[i] = 2.0f * rng.nextFloat() - 1.0f;
                }
                vn::processFilterPair (a1, a2, routing, l, r, n);
                for (int i = 0; i < n; ++i)
                {
                    if (routing == vn::FilterRouting::series)
                    {
                        // In series, each channel runs through the first filter, then the second,
                        // one sample at a time.
                        el[i] = b2.tick (0, b1.tick (0, el[i]));
                        er[i] = b2.tick (1, b1.tick (1, er[i]));
                    }
                    else
                    {
                        // In parallel, both filters see the same input and their outputs are
                        // averaged.
                        const float yl = (b1.tick (0, el[i]) + b2.tick (0, el[i])) * 0.5f;
                        const float yr = (b1.tick (1, er[i]) + b2.tick (1, er[i])) * 0.5f;
                        el[i] = yl;
                        er[i] = yr;
                    }
                }
                for (int i = 0; i < n; ++i)
                {
                    // Exact float equality: any reordering of arithmetic in the block forms fails
                    // here.
                    ASSERT_EQ (l[i], el[i]) << "routing " << (int) routing << " rate " << rate << " block " << block << " types " << (int) type1 << "/" << (int) type2;
                    ASSERT_EQ (r[i], er[i]) << "routing " << (int) routing << " rate " << rate << " block " << block;
                    ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
                }
            }
        }
}

// The filters of several voices side by side in vector lanes give, bit for bit, what each
// filter's own block form gives, in every build (picked by hand from the kernel table), each
// running in lanes the types it runs there and the others per voice: every type, voice counts
// that leave lanes empty, types mixed across voices (run as groups), coefficients moving between
// sub-blocks, short sub-blocks; the voice counts fill one to four groups of lanes.
TEST (VoiceFilter, LanesAcrossVoicesMatchEachFilterAlone)
{
    constexpr int maxVoices = vn::filterLanes::maxVoices, maxSamples = vn::filterLanes::maxSamples;
    // Each instruction-set build the CPU can run. `Scoped` selects that build's kernels for this
    // iteration.
    for (const auto isa : buildsThisProcessorRuns())
    {
        const vn::kernels::Scoped use (isa);
        const char* build = vn::kernels::name (isa);
        qs::Rng rng;
        rng.state = 0x2468u;
        // t = numFilterTypes is one round past the last type and mixes types across voices.
        for (int t = 0; t <= vn::numFilterTypes; ++t) // the last round mixes the types across voices
            for (int count : { 1, 3, 4, 5, 12, 16 })
            {
                // `lanes` runs through filterLanes, and `alone` gets identical settings and inputs
                // through its own block form.
                std::vector<vn::Filter> lanes ((size_t) count), alone ((size_t) count);
                for (int i = 0; i < count; ++i)
                {
                    lanes[(size_t) i].prepare (96000.0f);
                    alone[(size_t) i].prepare (96000.0f);
                }
                float bufL[maxVoices][maxSamples], bufR[maxVoices][maxSamples];
                float expL[maxVoices][maxSamples], expR[maxVoices][maxSamples];
                vn::Filter* filters[maxVoices];
                float* left[maxVoices];
                float* right[maxVoices];
                for (int block = 0; block < 60; ++block)
                {
                    // Blocks where block % 7 == 3 have a random length from 1 to maxSamples; all
                    // others are full.
                    const int n = block % 7 == 3 ? 1 + (int) (rng.next() % maxSamples) : maxSamples;
                    for (int i = 0; i < count; ++i)
                    {
                        // In the mixed round, voice i gets type (i + block / 10) mod the type
                        // count, so neighbouring voices differ and the set shifts every ten
                        // blocks.
                        const auto type = (Type) (t < vn::numFilterTypes ? t : (i + block / 10) % vn::numFilterTypes);
                        const float cutoff = 20.0f * std::pow (1000.0f, rng.nextFloat() * 1.05f);
                        const float res = rng.nextFloat() * 1.1f - 0.05f;
                        lanes[(size_t) i].set (type, cutoff, res);
                        alone[(size_t) i].set (type, cutoff, res);
                        for (int s = 0; s < n; ++s)
                        {
                            bufL[i][s] = expL[i][s] = 2.0f * rng.nextFloat() - 1.0f;
                            bufR[i][s] = expR[i][s] = 2.0f * rng.nextFloat() - 1.0f;
                        }
                        filters[i] = &lanes[(size_t) i];
                        left[i] = bufL[i];
                        right[i] = bufR[i];
                        // The reference runs at once on its own copy of the same input.
                        alone[(size_t) i].process (expL[i], expR[i], n);
                    }
                    vn::filterLanes::process (filters, count, left, right, n);
                    for (int i = 0; i < count; ++i)
                    {
                        // memcmp compares bit patterns, so even a sign-of-zero difference fails.
                        ASSERT_EQ (std::memcmp (bufL[i], expL[i], sizeof (float) * (size_t) n), 0)
                            << build << ": type " << t << " voices " << count << " block " << block << " voice " << i;
                        ASSERT_EQ (std::memcmp (bufR[i], expR[i], sizeof (float) * (size_t) n), 0)
                            << build << ": type " << t << " voices " << count << " block " << block << " voice " << i;
                    }
                }
            }
    }
}

// Both filters of every voice at once, as the voice frame runs them, give what each voice's pair
// gives alone, in every build: each build runs some types in lanes and others per voice, so every
// pair of types meets both routings with both filters in lanes, one in lanes and one per voice,
// and neither, with voice counts that leave lanes empty.
TEST (VoiceFilter, BothFiltersAcrossVoicesMatchEachVoiceAlone)
{
    constexpr int maxVoices = vn::filterLanes::maxVoices, maxSamples = vn::filterLanes::maxSamples;
    for (const auto isa : buildsThisProcessorRuns())
    {
        const vn::kernels::Scoped use (isa);
        const char* build = vn::kernels::name (isa);
        qs::Rng rng;
        rng.state = 0x1357u;
        // Both sets go through the same history, so their states agree from case to case.
        std::vector<vn::Filter> together ((size_t) (2 * maxVoices)), alone ((size_t) (2 * maxVoices));
        for (auto* set : { &together, &alone })
            for (auto& f : *set)
                f.prepare (96000.0f);
        for (int t1 = 0; t1 < vn::numFilterTypes; ++t1)
            for (int t2 = 0; t2 < vn::numFilterTypes; ++t2)
                for (const auto routing : { vn::FilterRouting::series, vn::FilterRouting::parallel })
                    for (const int count : { 5, 12, 16 })
                    {
                        // dry buffers are handed to processPair as left2/right2, and their
                        // contents are never checked.
                        float bufL[maxVoices][maxSamples], bufR[maxVoices][maxSamples], expL[maxVoices][maxSamples],
                            expR[maxVoices][maxSamples], dryL[maxVoices][maxSamples], dryR[maxVoices][maxSamples];
                        vn::Filter* first[maxVoices];
                        vn::Filter* second[maxVoices];
                        float* left[maxVoices];
                        float* right[maxVoices];
                        float* left2[maxVoices];
                        float* right2[maxVoices];
                        for (int block = 0; block < 6; ++block)
                        {
                            // Block 4 is 7 samples long, which leaves a partial vector.
                            const int n = block == 4 ? 7 : maxSamples;
                            for (int i = 0; i < count; ++i)
                            {
                                // Cutoffs from 40 Hz to 16 kHz and resonance from 0 to 1, with
                                // both filters of a voice drawn independently.
                                const float c1 = 40.0f * std::pow (400.0f, rng.nextFloat()), c2 = 40.0f * std::pow (400.0f, rng.nextFloat());
                                const float r1 = rng.nextFloat(), r2 = rng.nextFloat();
                                for (auto* set : { &together, &alone })
                                {
                                    (*set)[(size_t) (2 * i)].set ((Type) t1, c1, r1);
                                    (*set)[(size_t) (2 * i + 1)].set ((Type) t2, c2, r2);
                                }
                                for (int s = 0; s < n; ++s)
                                {
                                    bufL[i][s] = expL[i][s] = 2.0f * rng.nextFloat() - 1.0f;
                                    bufR[i][s] = expR[i][s] = 2.0f * rng.nextFloat() - 1.0f;
                                }
                                first[i] = &together[(size_t) (2 * i)];
                                second[i] = &together[(size_t) (2 * i + 1)];
                                left[i] = bufL[i];
                                right[i] = bufR[i];
                                left2[i] = dryL[i];
                                right2[i] = dryR[i];
                                vn::processFilterPair (alone[(size_t) (2 * i)], alone[(size_t) (2 * i + 1)], routing, expL[i], expR[i], n);
                            }
                            // Runs both filters of all voices at once. The reference pairs were
                            // already run above.
                            vn::filterLanes::processPair (first, second, count, routing, left, right, left2, right2, n);
                            for (int i = 0; i < count; ++i)
                                ASSERT_TRUE (std::memcmp (bufL[i], expL[i], sizeof (float) * (size_t) n) == 0
                                             && std::memcmp (bufR[i], expR[i], sizeof (float) * (size_t) n) == 0)
                                    << build << ": types " << typeName ((Type) t1) << "/" << typeName ((Type) t2) << " routing "
                                    << (int) routing << " voices " << count << " block " << block << " voice " << i;
                        }
                    }
    }
}

//==============================================================================
TEST (VoiceFilter, TypeChangesClearTheStatesAndTheCombStartsSilent)
{
    // A unit step charges the section states, so the test can see them cleared later.
    auto f = makeFilter (96000.0f, lp12, 500.0f, 0.5f);
    float l[64], r[64];
    std::fill_n (l, 64, 1.0f);
    std::fill_n (r, 64, 1.0f);
    f.process (l, r, 64);
    EXPECT_NE (f.svf[0].ic2eq, 0.0f);

    // Changing the type to comb zeroes every section state. The rings are still empty, so silent
    // input stays exactly zero.
    f.set (comb, 500.0f, 1.0f);
    for (const auto& s : f.svf)
        EXPECT_EQ (s.ic1eq + s.ic2eq, 0.0f);
    std::fill_n (l, 64, 0.0f);
    std::fill_n (r, 64, 0.0f);
    f.process (l, r, 64);
    EXPECT_TRUE (std::all_of (l, l + 64, [] (float v) { return v == 0.0f; }));

    // A step into the comb fills its ring and damper. Then switching back to LP 12 must zero both,
    // though the write index, advanced 2 x 64, stays.
    std::fill_n (l, 64, 1.0f);
    f.process (l, r, 64);
    f.set (lp12, 500.0f, 0.5f);
    EXPECT_EQ (f.combDamp[0], 0.0f);
    EXPECT_EQ (f.svf[0].ic2eq, 0.0f);
    EXPECT_EQ (f.comb[0].write, 128u); // write positions stay
    EXPECT_TRUE (std::all_of (f.comb[0].buf.begin(), f.comb[0].buf.end(), [] (float v) { return v == 0.0f; }));
}

// reset() only zeroes what the comb wrote; whatever was written (across the ring's end, or
// more than a whole ring) must still come back as zeros everywhere.
TEST (VoiceFilter, ResetClearsEveryWrittenCombSample)
{
    // At 96 kHz the rings hold 8192 samples. Counts at and past that, and a start of 8150, make
    // writes wrap past the end or lap the whole ring.
    const int writes[] = { 0, 1, 37, 8191, 8192, 8193, 20000 };
    for (int startAt : { 0, 8150 })
        for (int count : writes)
        {
            auto f = makeFilter (96000.0f, comb, 300.0f, 1.0f);
            for (auto& ring : f.comb)
                ring.write = (uint32_t) startAt;
            for (int i = 0; i < count; ++i)
            {
                // Left ticks every time and right every third time, so the two write positions end
                // up different.
                f.tick (0, 1.0f);
                if (i % 3 == 0)
                    f.tick (1, -1.0f); // the channels advance independently
            }
            const auto writeL = f.comb[0].write, writeR = f.comb[1].write;
            f.reset();
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE (std::all_of (f.comb[c].buf.begin(), f.comb[c].buf.end(), [] (float v) { return v == 0.0f; }))
                    << "start " << startAt << " count " << count << " channel " << c;
            // reset zeroes contents but keeps each ring's write position.
            EXPECT_EQ (f.comb[0].write, writeL);
            EXPECT_EQ (f.comb[1].write, writeR);
            // After reset, silence in gives exactly zero out.
            EXPECT_EQ (f.tick (0, 0.0f), 0.0f);
        }
}

//==============================================================================
// Every type at every corner of cutoff x resonance x rate, on white noise and on a full-scale
// square, stays finite and bounded.
TEST (VoiceFilter, StableAtEveryCorner)
{
    const float rates[] = { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f, 384000.0f };
    // 1 Hz and 1e9 Hz push past both cutoff clamps.
    const float cutoffs[] = { 1.0f, 20.0f, 1000.0f, 1.0e9f };
    const float resonances[] = { 0.0f, 1.0f };
    constexpr float bound = 64.0f;
    float worst = 0.0f;

    for (int t = 0; t < vn::numFilterTypes; ++t)
        for (float rate : rates)
            for (float cutoff : cutoffs)
                for (float res : resonances)
                    for (int input = 0; input < 2; ++input)
                    {
                        const auto type = (Type) t;
                        auto f = makeFilter (rate, type, cutoff, res);
                        qs::Rng rng;
                        // Half a second per case. The square's period is rate / 110 samples, about
                        // 110 Hz.
                        const int length = (int) (rate / 2);
                        const int period = (int) (rate / 110.0f);
                        float peak = 0.0f;
                        bool finite = true;
                        float l[64], r[64];
                        for (int start = 0; start < length; start += 64)
                        {
                            for (int i = 0; i < 64; ++i)
                            {
                                const bool high = ((start + i) % period) < period / 2;
                                l[i] = input == 0 ? 2.0f * rng.nextFloat() - 1.0f : (high ? 1.0f : -1.0f);
                                // The square drives the right channel with its inverse. Noise is
                                // drawn independently per channel.
                                r[i] = input == 0 ? 2.0f * rng.nextFloat() - 1.0f : -l[i];
                            }
                            f.process (l, r, 64);
                            for (int i = 0; i < 64; ++i)
                            {
                                finite = finite && std::isfinite (l[i]) && std::isfinite (r[i]);
                                peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
                            }
                        }
                        worst = std::max (worst, peak);
                        EXPECT_TRUE (finite) << typeName (type) << " rate " << rate << " cutoff " << cutoff << " res " << res << " input " << input;
                        EXPECT_LT (peak, bound) << typeName (type) << " rate " << rate << " cutoff " << cutoff << " res " << res << " input " << input;
                    }
    std::printf ("largest output peak: %.3f\n", worst);
}

TEST (VoiceFilter, LadderSelfOscillationStaysBounded)
{
    for (float rate : { 44100.0f, 96000.0f, 192000.0f, 384000.0f })
        for (float cutoff : { 20.0f, 200.0f, 1000.0f, 5000.0f, 1.0e9f })
        {
            // At res 1 the ladder's k is 4.1. It gets a single unit impulse, then two seconds of
            // silence.
            auto f = makeFilter (rate, ladder, cutoff, 1.0f);
            float l[64], r[64];
            float peak = 0.0f, tail = 0.0f;
            const int length = (int) rate * 2;
            for (int start = 0; start < length; start += 64)
            {
                std::fill_n (l, 64, 0.0f);
                std::fill_n (r, 64, 0.0f);
                if (start == 0)
                    l[0] = r[0] = 1.0f; // a kick, then silence
                f.process (l, r, 64);
                for (int i = 0; i < 64; ++i)
                {
                    ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
                    peak = std::max (peak, std::abs (l[i]));
                    // The tail is the peak over the last tenth of a second.
                    if (start + i >= length - (int) rate / 10)
                        tail = std::max (tail, std::abs (l[i]));
                }
            }
            EXPECT_LT (peak, 16.0f) << rate << " " << cutoff;
            if (cutoff >= 200.0f && cutoff <= 5000.0f)
            {
                // Between 200 Hz and 5 kHz the ladder must still ring above 0.1 two seconds after
                // the kick, so it sustains itself rather than decaying.
                EXPECT_GT (tail, 0.1f) << "should ring on by itself at " << rate << " " << cutoff;
            }
        }
}

//==============================================================================
// The drive shapes, written out plainly for comparison.
float referenceSaturate (float u)
{
    // At u = 4.5, u(27 + u^2)/(27 + 9u^2) = 212.625 / 209.25 = 1.016129, so the clip value meets
    // the curve with no jump. The slope at 0 is 1.
    if (u < -4.5f) return -1.0161290f;
    if (u > 4.5f) return 1.0161290f;
    return u * (27.0f + u * u) / (27.0f + 9.0f * (u * u));
}

float referenceDrive (vn::DriveShape shape, float a, float y)
{
    // The negated test also sends NaN and negative amounts down the pass-through path.
    if (! (a > 0.0001f))
        return y;
    switch (shape)
    {
        // Pre-gain 9a + 1 and a bias of 0.15a feed the saturator, and the result is scaled by 1.3
        // / sqrt(gain). At tiny amounts the small-signal slope is close to 1.3.
        case vn::DriveShape::tube: { const float g = 9.0f * a + 1.0f; return referenceSaturate (y * g + 0.15f * a) / std::sqrt (g) * 1.3f; }
        case vn::DriveShape::fold:
        {
            // Pre-gain up to 7 at amount 1. Values outside [-1, 1] are reflected about ±1 at most
            // four times; anything still outside after that is scaled as it stands.
            float z = y * (6.0f * a + 1.0f);
            for (int k = 0; k < 4; ++k)
            {
                if (z > 1.0f) z = 2.0f - z;
                else if (z < -1.0f) z = -2.0f - z;
                else break;
            }
            return z * 0.8f;
        }
        case vn::DriveShape::crush:
        {
            // Levels per unit are 2^(12 - 9a): 4096 at a = 0 and 8 at a = 1. The saturated value
            // is rounded to the nearest 1/n, and std::round sends halves away from zero, which
            // keeps it odd-symmetric.
            const float n = std::exp2 (12.0f - 9.0f * a);
            return std::round (referenceSaturate (y * (2.0f * a + 1.0f)) * n) / n;
        }
        // Blends y toward 2|y| - 0.5 as the amount goes from 0 to 1.
        case vn::DriveShape::rectify: return y + (2.0f * std::abs (y) - 0.5f - y) * a;
        case vn::DriveShape::off: return y;
    }
    return y;
}

float driveOne (vn::DriveShape shape, float amount, float y)
{
    // Runs one sample through processDrive, with the right channel given -y, and returns the left
    // result.
    float l = y, r = -y;
    vn::processDrive (shape, amount, &l, &r, 1);
    return l;
}

TEST (Drive, SaturatorIsContinuousAndBounded)
{
    // Inputs at or past ±4.5, including 1e30 and -infinity, give the clip value exactly.
    EXPECT_EQ (vn::saturate (4.5f), 1.0161290f);
    EXPECT_EQ (vn::saturate (-4.5f), -1.0161290f);
    EXPECT_EQ (vn::saturate (1.0e30f), 1.0161290f);
    EXPECT_EQ (vn::saturate (-INFINITY), -1.0161290f);
    // Near zero the curve is linear to within float precision.
    EXPECT_FLOAT_EQ (vn::saturate (0.001f), 0.001f * 27.000001f / 27.000009f);
}

TEST (Drive, EveryShapeMatchesItsFormulaOnASweep)
{
    std::vector<float> in;
    // 12001 points from -6 to 6 at a step of 0.001.
    for (int i = -6000; i <= 6000; ++i)
        in.push_back ((float) i * 0.001f); // -6 .. 6, through the fold and clip corners
    for (int type = 0; type <= 5; ++type)
        for (float amount : { 0.0f, 0.0001f, 0.0002f, 0.013f, 0.5f, 0.77f, 1.0f })
        {
            auto l = in, r = in;
            // The right channel gets the sweep reversed, so r[n - 1 - i] must equal l[i]: both
            // channels are shaped alike.
            std::reverse (r.begin(), r.end());
            vn::processDrive ((vn::DriveShape) type, amount, l.data(), r.data(), (int) l.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                // Exact equality: processDrive must do the same float operations in the same order
                // as the reference.
                ASSERT_EQ (l[i], referenceDrive ((vn::DriveShape) type, amount, in[i])) << "type " << type << " amount " << amount << " y " << in[i];
                ASSERT_EQ (r[in.size() - 1 - i], l[i]);
            }
        }
}

TEST (Drive, EdgeCases)
{
    // Fold: 1 at amount 1 is z = 7, folded once to -1; z = 12 needs more than four reflections.
    EXPECT_FLOAT_EQ (driveOne (vn::DriveShape::fold, 1.0f, 1.0f), -0.8f);
    // Here z = 12 reflects to -10, 8, -6, then 4, which is four reflections. The loop stops there
    // and returns 4 x 0.8 = 3.2.
    EXPECT_NEAR (driveOne (vn::DriveShape::fold, 1.0f, 12.0f / 7.0f), 3.2f, 1e-5f);

    // Crush at amount 1 steps by 1/8; at 0.0002 by about 1/4091.
    for (float y : { 0.013f, 0.2f, -0.37f, 0.5f, 0.9f })
    {
        // At amount 1 there are 8 levels per unit, so eight times the output is an integer.
        const float out = driveOne (vn::DriveShape::crush, 1.0f, y) * 8.0f;
        EXPECT_EQ (out, std::round (out)) << y;
        const float n = std::exp2 (12.0f - 9.0f * 0.0002f);
        EXPECT_NEAR (n, 4091.0f, 0.5f);
        const float fine = driveOne (vn::DriveShape::crush, 0.0002f, y) * n;
        EXPECT_NEAR (fine, std::round (fine), 1e-3f) << y;
        // Crushed output stays within half a step of the saturated input, and the pre-gain at
        // 0.0002 is 2a + 1 = 1.0004.
        EXPECT_NEAR (driveOne (vn::DriveShape::crush, 0.0002f, y), vn::saturate (y * 1.0004f), 0.5f / n + 1e-6f);
    }
    // Quantising is symmetric about zero (halfway cases go away from zero, as the sweep checks).
    for (int i = 1; i < 2000; ++i)
    {
        const float y = (float) i * 0.0005f;
        // Sweeps y from 0.0005 to 0.9995 and compares each value with its mirror.
        EXPECT_EQ (driveOne (vn::DriveShape::crush, 1.0f, y), -driveOne (vn::DriveShape::crush, 1.0f, -y)) << y;
    }

    // Tube at a tiny amount still multiplies a small signal by about 1.3.
    const float slope = (driveOne (vn::DriveShape::tube, 0.00015f, 1e-3f) - driveOne (vn::DriveShape::tube, 0.00015f, -1e-3f)) / 2e-3f;
    // A central difference over ±1e-3 estimates the small-signal gain.
    EXPECT_NEAR (slope, 1.3f, 0.01f);

    // Rectify at amount 1 is 2|y| - 0.5.
    for (float y : { -1.0f, -0.25f, 0.0f, 0.3f, 1.0f })
        EXPECT_FLOAT_EQ (driveOne (vn::DriveShape::rectify, 1.0f, y), 2.0f * std::abs (y) - 0.5f);

    // At or below 0.0001, or with the drive off or unknown, the signal passes unchanged.
    for (int type = -1; type <= 5; ++type)
        for (float amount : { -1.0f, 0.0f, 0.0001f, NAN })
            EXPECT_EQ (driveOne ((vn::DriveShape) type, amount, 0.731f), 0.731f) << type << " " << amount;
    // The off shape and the out-of-range value 7 pass the signal even at high amounts.
    for (float amount : { 0.5f, 1.0f })
    {
        EXPECT_EQ (driveOne (vn::DriveShape::off, amount, 0.731f), 0.731f);
        EXPECT_EQ (driveOne ((vn::DriveShape) 7, amount, 0.731f), 0.731f);
    }
}

TEST (Drive, FiniteInputGivesFiniteOutput)
{
    // Covers signed zeros, denormals, the ±4.5 clip points and huge magnitudes, for shapes 0 to 4.
    const float inputs[] = { 0.0f, -0.0f, 1e-38f, -1e-38f, 1e-45f, 0.5f, -1.0f, 4.5f, -4.5f, 1e6f, -1e6f, 1e30f, -1e30f };
    for (int type = 0; type <= 4; ++type)
        for (float amount : { 0.0002f, 0.01f, 0.5f, 1.0f })
            for (float y : inputs)
                EXPECT_TRUE (std::isfinite (driveOne ((vn::DriveShape) type, amount, y))) << type << " " << amount << " " << y;
}

// The choice enums follow the parameters' choice lists, name for name.
TEST (VoiceFilter, ChoiceEnumsFollowTheParameterLists)
{
    // Each name list has one entry per enum value, so indexing by the enum's integer value stays
    // in range.
    ASSERT_EQ (vn::filterTypeNames().size(), vn::numFilterTypes);
    ASSERT_EQ (vn::routingNames().size(), vn::numFilterRoutings);
    ASSERT_EQ (vn::driveTypeNames().size(), vn::numDriveShapes);
    EXPECT_EQ (vn::filterTypeNames()[(int) Type::formant], "FORMANT");
    EXPECT_EQ (vn::filterTypeNames()[(int) Type::ladder], "STEGE");
    EXPECT_EQ (vn::filterTypeNames()[(int) Type::lowPass24], "LP 24");
    EXPECT_EQ (vn::routingNames()[(int) vn::FilterRouting::parallel], "PARALLELL");
    EXPECT_EQ (vn::driveTypeNames()[(int) vn::DriveShape::rectify], "LIKRIKT");
    EXPECT_EQ (vn::driveTypeNames()[(int) vn::DriveShape::fold], "VIK");
}
} // namespace
