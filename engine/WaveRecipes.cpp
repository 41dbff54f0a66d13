/*
 * Builds one frame of a wavetable from a morph position x in 0..1, for use through genFrame.
 * Harmonic recipes write amp and phase for harmonics 1..512 of a Harmonics; time-domain recipes
 * write 2048 samples of one cycle, and isTimeDomainTable tells the caller which of the two buffers
 * genFrame will fill. A harmonic a recipe does not write keeps whatever the caller left there. The
 * seeded recipes restart their own generator on each call, so only x changes their pattern; voice
 * draws from the caller's generator instead, so its phases depend on the frames drawn before it.
 */
#include "WaveRecipes.h"
#include "Vowels.h"
#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

// The 24 wavetable recipes. Everything is single precision: the constants below are the sound of
// the tables, so each formula is written out in the order it is meant to be evaluated.
namespace vn
{
namespace
{
constexpr int maxH = Harmonics::maxHarmonic;
constexpr int cycle = recipeCycleLength;
using dsp::pi;
using dsp::twoPi;
constexpr float halfPi = 0.5f * pi;


// Organ registrations as drawbar levels 0..8; drawbar j sounds harmonic drawbarHarmonic[j].
constexpr float registrations[4][9] = { { 8, 8, 8, 0, 0, 0, 0, 0, 0 },
                                        { 8, 6, 8, 4, 0, 3, 0, 0, 2 },
                                        { 0, 0, 8, 8, 6, 4, 4, 2, 2 },
                                        { 8, 0, 0, 8, 0, 8, 0, 0, 8 } };
constexpr int drawbarHarmonic[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };

constexpr int glassPartials[12] = { 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21, 26 };

// Fixed generator states for the tables whose random pattern must be the same in every frame.
constexpr uint32_t clatterSeed = 0x131A3869u;
constexpr uint32_t noiseCombSeed = 0x463D8EB7u;
constexpr uint32_t cloudSeed = 0x6D339D6Fu;

/** Angle of 2 pi t for sample i of the cycle, formed as the recipes expect. */
inline float cycleAngle (int i) noexcept { return ((float) i * twoPi) * (1.0f / 2048.0f); }

inline float cycleTime (int i) noexcept { return (float) i * (1.0f / 2048.0f); }

inline float square (float v) noexcept { return v * v; }

//==============================================================================
void vindra (float x, Harmonics& hs)
{
    // c is the harmonic where a bump, Gaussian in log2 of h/c, peaks: 1 at x = 0, 49 at x = 1;
    // each amplitude adds a 0.25/h floor and is scaled by a cosine ripple over h that stays
    // between 0.2 and 1.0.
    const float c = 48.0f * x + 1.0f;
    for (int h = 1; h <= maxH; ++h)
    {
        const auto fh = (float) h;
        const float l = std::log2 (fh / c);
        hs.amp[h] = (std::exp (-1.6f * (l * l)) / std::sqrt (fh) + 0.25f / fh)
                    * (0.6f + 0.4f * std::cos ((2.0f * x + 0.5f) * fh));
    }
}

/** 1/h for odd h, evenWeight/h for even h; harmonic 1 is always 1. */
float sawLike (int h, float evenWeight) noexcept
{
    const auto fh = (float) h;
    // With evenWeight 0 only odd harmonics remain (square-like); with 1 this is a full 1/h saw.
    return (h & 1) != 0 ? 1.0f / fh : evenWeight / fh;
}

void sawBlade (float x, Harmonics& hs)
{
    // Harmonic 1 is set apart so it stays 1 at every x; x = 0 gives a saw, x = 1 odd harmonics
    // only.
    hs.amp[1] = 1.0f;
    for (int h = 2; h <= maxH; ++h)
        hs.amp[h] = sawLike (h, 1.0f - x);
}

void pulse (float x, Harmonics& hs)
{
    // Duty w runs from 0.5 at x = 0 to 0.03 at x = 1; at 0.5, sin(pi h / 2) is 0 for every even h,
    // so the even harmonics vanish.
    const float w = 0.5f - 0.47f * x;
    for (int h = 1; h <= maxH; ++h)
    {
        const auto fh = (float) h;
        hs.amp[h] = std::sin (pi * fh * w) / fh;
        hs.phase[h] = halfPi;
    }
}

void formant (float x, float baseHz, Harmonics& hs)
{
    // p picks the vowel pair i, i + 1 and r blends them; clamping i to 3 makes x = 1 give i = 3, r
    // = 1, exactly the last vowel, without reading a sixth row. Example x = 0.3: p = 1.2, i = 1, r
    // = 0.2.
    const float p = 4.0f * x;
    const int i = std::min ((int) p, 3);
    const float r = p - (float) i;

    float f[3], w[3];
    for (int j = 0; j < 3; ++j)
    {
        f[j] = vowelFormants[i][j] + (vowelFormants[i + 1][j] - vowelFormants[i][j]) * r;
        // Each formant is 0.08 of its frequency plus 60 Hz wide, so 800 Hz gives 124 Hz.
        w[j] = 0.08f * f[j] + 60.0f;
    }

    for (int h = 1; h <= maxH; ++h)
    {
        const float q = baseHz * (float) h;
        // Harmonics at or above 9000 Hz are left as they were: with baseHz 70 the last one written
        // is 128 (8960 Hz), with 140 it is 64.
        if (q >= 9000.0f)
            break;
        // Three resonance peaks with weights 1, 0.6 and 0.35, the sum tilted down by the square
        // root of h.
        hs.amp[h] = (1.0f / (1.0f + square ((q - f[0]) / w[0]))
                     + 0.6f / (1.0f + square ((q - f[1]) / w[1]))
                     + 0.35f / (1.0f + square ((q - f[2]) / w[2])))
                    / std::sqrt ((float) h);
    }
}

void organ (float x, Harmonics& hs)
{
    // x moves through the four registrations in three steps; clamping i to 2 makes x = 1 land on
    // the last row with r = 1. Only the nine drawbar harmonics are written, and drawbar 8 gives
    // amplitude 1.
    const float p = 3.0f * x;
    const int i = std::min ((int) p, 2);
    const float r = p - (float) i;
    for (int j = 0; j < 9; ++j)
    {
        const float level = registrations[i][j] + (registrations[i + 1][j] - registrations[i][j]) * r;
        hs.amp[drawbarHarmonic[j]] = level / 8.0f;
    }
}

void clatter (float x, Harmonics& hs)
{
    // Five draws are taken for every harmonic, used or not, so each harmonic gets the same values
    // in every frame; a harmonic is present at an end of the morph only where u3 (x = 0) or u4 (x
    // = 1) falls below 0.12, and x crossfades the two sparse sets.
    qs::Rng g { clatterSeed };
    for (int h = 1; h <= maxH; ++h)
    {
        const float u1 = g.nextFloat(), u2 = g.nextFloat(), u3 = g.nextFloat(), u4 = g.nextFloat(), u5 = g.nextFloat();
        const float a0 = u3 < 0.12f ? u1 : 0.0f;
        const float a1 = u4 < 0.12f ? u2 : 0.0f;
        hs.amp[h] = (a0 + (a1 - a0) * x) / std::pow ((float) h, 0.55f);
        hs.phase[h] = u5 * twoPi;
    }
    // The added fundamental keeps the frame from being silent when no harmonic was picked.
    hs.amp[1] += 0.5f;
}

void sharp (float x, Harmonics& hs)
{
    // Odd harmonics only, falling as h^-2.2 at x = 0 and h^-0.8 at x = 1; harmonic 3 at x = 0 is
    // 3^-2.2, about 0.089.
    const float exponent = -(2.2f - 1.4f * x);
    for (int h = 1; h <= maxH; h += 2)
        hs.amp[h] = std::pow ((float) h, exponent);
}

void glass (float x, Harmonics& hs)
{
    for (int i = 0; i < 12; ++i)
    {
        // Partial i decays by exp(-i (1.2 - x)); entries 1, 4, 7 and 10 (harmonics 2, 5, 11, 21)
        // are raised by 1.4.
        const float a = std::exp (-(float) i * (1.2f - x));
        hs.amp[glassPartials[i]] = i % 3 == 1 ? a * 1.4f : a;
    }
}

void noiseComb (float x, Harmonics& hs)
{
    qs::Rng g { noiseCombSeed };
    // A Gaussian band of random-level harmonics centred on c (4 to 124) with width w (7.2 to 42),
    // over a 0.02/h floor.
    const float c = 120.0f * x + 4.0f;
    const float w = 0.3f * c + 6.0f;
    for (int h = 1; h <= maxH; ++h)
    {
        const float u1 = g.nextFloat(), u2 = g.nextFloat();
        const auto fh = (float) h;
        hs.amp[h] = (0.3f + 0.7f * u1) * std::exp (-square ((fh - c) / w)) + 0.02f / fh;
        hs.phase[h] = u2 * twoPi;
    }
}

void spectrum (float x, Harmonics& hs)
{
    // A cosine comb over h with period 3 to 12 harmonics; peaks fall on multiples of the period.
    const float period = 9.0f * x + 3.0f;
    for (int h = 1; h <= maxH; ++h)
    {
        const auto fh = (float) h;
        hs.amp[h] = (0.5f + 0.5f * std::cos ((fh / period) * twoPi)) / std::pow (fh, 0.85f);
    }
}

void voice (float x, Harmonics& hs, qs::Rng& rng)
{
    // At 140 Hz only harmonics 1..64 get amplitude; phases stay within 0.15 of a full turn.
    formant (x, 140.0f, hs);
    // One draw per harmonic, also where the amplitude is 0, so the generator advances 512 per frame.
    for (int h = 1; h <= maxH; ++h)
        hs.phase[h] = rng.nextFloat() * twoPi * 0.15f;
}

void steel (float x, Harmonics& hs)
{
    // The resonance k moves from harmonic 2 to 202; the 0.001 keeps the root above zero where r =
    // 1. Example h = k = 2: (0.5 / 0.170) * 0.25 is about 0.74, below the cap of 2.
    const float k = 200.0f * std::pow (x, 1.6f) + 2.0f;
    for (int h = 1; h <= maxH; ++h)
    {
        const auto fh = (float) h;
        const float r = fh / k;
        const float resonance = (1.0f / fh) / std::sqrt (square (1.0f - r * r) + square (r / 6.0f) + 0.001f);
        hs.amp[h] = std::min (2.0f, resonance * 0.25f);
    }
}

void octave (float x, Harmonics& hs)
{
    // Octaves 2, 4 and 8 enter as x, x squared and x cubed, over odd harmonics 3..63 falling as
    // 1/h squared.
    hs.amp[1] = 1.0f;
    hs.amp[2] = 0.6f * x;
    hs.amp[4] = 0.4f * (x * x);
    hs.amp[8] = 0.25f * (x * x * x);
    const float odd = 0.15f + 0.3f * x;
    for (int h = 3; h <= 63; h += 2)
        hs.amp[h] = odd / (float) (h * h);
}

void acid (float x, Harmonics& hs)
{
    // A boost of up to 3.5 times around harmonic c (4 to 44), width b; from 2.5 c up the level
    // drops to 0.3. At x = 0, c = 4, so harmonics 10 and above are cut.
    const float c = 40.0f * x + 4.0f;
    const float b = 0.12f * c + 2.0f;
    for (int h = 1; h <= maxH; ++h)
    {
        const auto fh = (float) h;
        float a = sawLike (h, 1.0f - x) * (1.0f + 2.5f * std::exp (-square ((fh - c) / b)));
        if (fh >= 2.5f * c)
            a *= 0.3f;
        hs.amp[h] = a;
    }
}

void cloud (float x, Harmonics& hs)
{
    // Harmonics above 48 get zero; x shifts both the level ripple and the phase spread.
    qs::Rng g { cloudSeed };
    for (int h = 1; h <= maxH; ++h)
    {
        const float u1 = g.nextFloat(), u2 = g.nextFloat();
        hs.amp[h] = h <= 48 ? (0.3f + 0.7f * std::abs (std::sin (6.0f * u1 + 3.0f * x))) / (float) h : 0.0f;
        hs.phase[h] = (u1 + 0.5f * x * u2) * twoPi;
    }
}

//==============================================================================
void sineWarp (float x, float* y)
{
    // Depth pi/2 at x = 0 maps the sine peak to exactly 1; larger depth up to 4 pi makes the outer
    // sine wrap several times per cycle.
    const float depth = halfPi * (7.0f * x + 1.0f);
    for (int i = 0; i < cycle; ++i)
        y[i] = std::sin (depth * std::sin (cycleAngle (i)));
}

void hardSync (float x, float* y)
{
    // ratio saws (1 to 8) fit in the cycle, and the last one restarts at the cycle boundary; the
    // whole cycle fades linearly from 1 to 0.7.
    const float ratio = 7.0f * x + 1.0f;
    for (int i = 0; i < cycle; ++i)
    {
        const float t = cycleTime (i);
        y[i] = (2.0f * std::fmod (ratio * t, 1.0f) - 1.0f) * (1.0f - 0.3f * t);
    }
}

// The modulator runs at ratio times the carrier; index sets the depth.
void phaseMod (float index, float ratio, float* y)
{
    for (int i = 0; i < cycle; ++i)
    {
        const float a = cycleAngle (i);
        y[i] = std::sin (a + index * std::sin (ratio * a));
    }
}

void staircase (float x, float* y)
{
    // Step count n runs from 64 at x = 0 to round(2^1.6) = 3 at x = 1; dividing by n - 1 spans
    // -1..1, and the max keeps the divisor nonzero if n is 1.
    const float n = std::round (std::pow (2.0f, 6.0f - 4.4f * x));
    const float divisor = std::max (n - 1.0f, 1.0f);
    for (int i = 0; i < cycle; ++i)
        y[i] = 2.0f * std::floor (n * cycleTime (i)) / divisor - 1.0f;
}

/** Mirrors v at +-1 until it lies in -1..1, however far outside it starts. */
float fold (float v) noexcept
{
    for (;;)
    {
        // Example 2.5 becomes -0.5; -3.5 becomes 1.5 and then 0.5 on the next pass.
        while (v > 1.0f)
            v = 2.0f - v;
        if (! (v < -1.0f))
            return v;
        v = -2.0f - v;
    }
}

void waveFold (float x, float* y)
{
    // A triangle from 1 at t = 0 to -1 at t = 0.5, driven 1 to 6 times and folded back; at x = 0
    // nothing is folded.
    const float drive = 5.0f * x + 1.0f;
    for (int i = 0; i < cycle; ++i)
        y[i] = fold ((4.0f * std::abs (cycleTime (i) - 0.5f) - 1.0f) * drive);
}

void halfSine (float x, float* y)
{
    // m reaches full blend at x = 0.5; the target is a narrowing positive lobe (exponent 1 to 9)
    // shifted by -0.6.
    const float m = std::min (2.0f * x, 1.0f);
    const float exponent = 8.0f * x + 1.0f;
    for (int i = 0; i < cycle; ++i)
    {
        const float s = std::sin (cycleAngle (i));
        y[i] = s + m * (2.0f * std::pow (std::max (s, 0.0f), exponent) - 0.6f - s);
    }
}

void chaos (float x, float* y)
{
    // A logistic map with r from 3.5 to 3.99 and a fixed start, so each x gives the same points;
    // the first 200 steps are discarded.
    const float r = 0.49f * x + 3.5f;
    float v = 0.31f;
    for (int n = 0; n < 200; ++n)
        v = r * v * (1.0f - v);

    float points[64];
    for (auto& pt : points)
    {
        v = r * v * (1.0f - v);
        pt = 2.0f * v - 1.0f;
    }

    for (int i = 0; i < cycle; ++i)
    {
        // t is below 1, so j is 0..63; the wrap to point 0 makes the cycle loop smoothly with
        // cosine interpolation.
        const float q = 64.0f * cycleTime (i);
        const int j = (int) q;
        const float g = q - (float) j;
        y[i] = points[j] + (points[(j + 1) % 64] - points[j]) * (0.5f - 0.5f * std::cos (pi * g));
    }
}

void trianglePulse (float x, float* y)
{
    // The rising part lasts w of the cycle: 0.5 gives a symmetric triangle, 0.01 at x = 1 a near
    // saw.
    const float w = 0.5f - 0.49f * x;
    for (int i = 0; i < cycle; ++i)
    {
        const float t = cycleTime (i);
        y[i] = t < w ? 2.0f * t / w - 1.0f : 1.0f - 2.0f * (t - w) / (1.0f - w);
    }
}
} // namespace

//==============================================================================
bool isTimeDomainTable (int table) noexcept
{
    using T = Wavetable;
    // Every enumerator is listed; a value outside the enum matches no case and falls through to
    // false.
    switch ((T) table)
    {
        case T::sineWarp: case T::hardSync: case T::fm2: case T::fm3: case T::staircase: case T::waveFold:
        case T::halfSine: case T::chaos: case T::trianglePulse:
            return true;
        case T::vindra: case T::sawBlade: case T::pulse: case T::formant: case T::organ: case T::clatter:
        case T::sharp: case T::glass: case T::noiseComb: case T::spectrum: case T::voice: case T::steel:
        case T::octave: case T::acid: case T::cloud:
            return false;
    }
    return false;
}

void genFrame (int table, float x, float* time, Harmonics& harmonics, qs::Rng& rng)
{
    using T = Wavetable;
    // An out-of-range table number is clamped to the first or last table.
    switch ((T) std::clamp (table, 0, numWavetables - 1))
    {
        case T::vindra: vindra (x, harmonics); break;
        case T::sawBlade: sawBlade (x, harmonics); break;
        case T::pulse: pulse (x, harmonics); break;
        case T::sineWarp: sineWarp (x, time); break;
        case T::formant: formant (x, 70.0f, harmonics); break;
        case T::organ: organ (x, harmonics); break;
        case T::clatter: clatter (x, harmonics); break;
        case T::hardSync: hardSync (x, time); break;
        case T::fm2: phaseMod (8.0f * x, 2.0f, time); break;
        case T::fm3: phaseMod (6.0f * x, 3.0f, time); break;
        case T::sharp: sharp (x, harmonics); break;
        case T::glass: glass (x, harmonics); break;
        case T::noiseComb: noiseComb (x, harmonics); break;
        case T::staircase: staircase (x, time); break;
        case T::spectrum: spectrum (x, harmonics); break;
        case T::voice: voice (x, harmonics, rng); break;
        case T::steel: steel (x, harmonics); break;
        case T::octave: octave (x, harmonics); break;
        case T::waveFold: waveFold (x, time); break;
        case T::halfSine: halfSine (x, time); break;
        case T::chaos: chaos (x, time); break;
        case T::trianglePulse: trianglePulse (x, time); break;
        case T::acid: acid (x, harmonics); break;
        case T::cloud: cloud (x, harmonics); break;
    }
}
} // namespace vn
