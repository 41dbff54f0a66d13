// What a note sounds like through a real LV2 host: pitch, level, unison partials and stereo
// spread, the phase-modulation nulls of the hub and of B -> A, and noise.

#include "HostPatches.h"
#include "LilvHost.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Plays one note with the patch and returns `seconds` of both channels after a settling time. */
host::Take play (std::map<std::string, float> patch, int note, double seconds, double rate = 48000.0, double settle = 0.1)
{
    host::Instance inst (rate, 512);
    EXPECT_TRUE (inst.valid());
    host::Take t;
    if (! inst.valid())
        return t;
    for (const auto& [id, value] : patch)
        inst.setParameter (id, value);
    inst.run (64);
    inst.noteOn (0, note, 100);
    std::vector<float> skipL, skipR;
    inst.render ((uint32_t) (settle * rate), 512, skipL, skipR);
    inst.render ((uint32_t) (seconds * rate), 512, t.left, t.right);
    return t;
}

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
double dB (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1e-12)); }
} // namespace

TEST (Sound, NeutralA4IsA440SineAtItsLevel)
{
    const auto t = play (patches::neutral(), 69, 1.0);
    ASSERT_FALSE (t.left.empty());
    EXPECT_NEAR (analysis::zeroCrossingHz (t.left, 48000.0), 440.0, 0.05);
    EXPECT_NEAR (analysis::zeroCrossingHz (t.right, 48000.0), 440.0, 0.05);

    // 0.9 (table peak) x cos(pi/4) (one centred oscillator) x 1.414 x 0.70711 (centre pan).
    const double expected = 0.9 * std::cos (pi / 4.0) * 1.414 * 0.70711;
    EXPECT_NEAR (analysis::peak (t.left), expected, 0.005);
    EXPECT_NEAR (analysis::peak (t.right), expected, 0.005);
    EXPECT_NEAR (analysis::rms (t.left), expected / std::sqrt (2.0), 0.004);

    // A clean sine: everything but the fundamental at least 60 dB down.
    const auto spectrum = analysis::Spectrum (t.left, 48000.0);
    EXPECT_LT (spectrum.strongestOutside ({ 440.0 }, 8.0), spectrum.at (440.0) * 1e-3);
}

TEST (Sound, OctaveAndFineTuningMoveThePitch)
{
    struct Case { float okt, semi, fin; int note; double hz; };
    const Case cases[] = {
        { 1, 0, 0, 69, 880.0 }, { -2, 0, 0, 69, 110.0 }, { 0, 7, 0, 57, noteHz (64) }, { 0, 0, 50, 69, 440.0 * std::pow (2.0, 0.5 / 12.0) },
    };
    for (const auto& c : cases)
    {
        auto patch = patches::neutral();
        patch["a_okt"] = c.okt;
        patch["a_semi"] = c.semi;
        patch["a_fin"] = c.fin;
        const auto t = play (patch, c.note, 0.5);
        EXPECT_NEAR (analysis::zeroCrossingHz (t.left, 48000.0), c.hz, c.hz * 2e-4) << c.okt << " " << c.semi << " " << c.fin;
    }
}

TEST (Sound, UnisonGivesTheUnevenDetunedPartialsSpreadAcrossTheField)
{
    // Three oscillators at full detune: -0.6, 0 and +0.6 x (1 + 0.13 sin 4.6) semitones; full
    // spread puts the lowest hard left, the middle in the centre and the highest hard right.
    auto patch = patches::neutral();
    patch["a_uni"] = 3;
    patch["a_det"] = 1;
    patch["a_sprid"] = 1;
    const auto t = play (patch, 69, 2.0);
    ASSERT_FALSE (t.left.empty());

    const double low = 440.0 * std::pow (2.0, -0.6 / 12.0);
    const double high = 440.0 * std::pow (2.0, 0.6 * (1.0 + 0.13 * std::sin (4.6)) / 12.0);
    EXPECT_NEAR (12.0 * std::log2 (high / 440.0), 0.5225, 1e-3);

    const analysis::Spectrum l (t.left, 48000.0), r (t.right, 48000.0);
    for (double hz : { low, 440.0, high })
    {
        const auto& side = hz > 441.0 ? r : l;
        EXPECT_NEAR (side.peakNear (hz, 3.0), hz, 0.3) << hz;
    }
    // Levels: 0.9 / sqrt(3) at the hard side, times 0.7071 in the centre; 1.414 x 0.70711 output pan.
    const double edge = 0.9 / std::sqrt (3.0) * 1.414 * 0.70711;
    EXPECT_NEAR (l.at (low), edge, edge * 0.06);
    EXPECT_NEAR (l.at (440.0), edge * std::cos (pi / 4.0), edge * 0.06);
    EXPECT_NEAR (r.at (high), edge, edge * 0.06);
    EXPECT_NEAR (r.at (440.0), edge * std::cos (pi / 4.0), edge * 0.06);
    EXPECT_LT (l.at (high), edge * 1e-3) << "the highest oscillator is hard right";
    EXPECT_LT (r.at (low), edge * 1e-3) << "the lowest oscillator is hard left";
    EXPECT_LT (l.strongestOutside ({ low, 440.0, high }, 4.0), edge * 1e-2);
}

TEST (Sound, HubPhaseModulationNullsTheCarrier)
{
    // Hub at 3 x the note; depth in cycles 2.5 nav_a^2, i.e. an index of 2 pi 2.5 nav_a^2 radians.
    // The carrier follows J0 of that index and vanishes at its first zero, 2.404826.
    const double nullAmount = std::sqrt (2.404826 / (2.0 * pi * 2.5));
    auto patch = patches::neutral();
    const auto dry = analysis::Spectrum (play (patch, 69, 1.0).left, 48000.0).at (440.0);
    ASSERT_GT (dry, 0.5);

    patch["nav_a"] = (float) nullAmount;
    const analysis::Spectrum atNull (play (patch, 69, 1.0).left, 48000.0);
    EXPECT_LT (atNull.at (440.0), dry * 0.01) << "carrier at the J0 null";
    EXPECT_GT (atNull.at (440.0 * 4.0), dry * 0.3) << "energy went into the first sideband (J1)";

    patch["nav_a"] = 0.25f;
    const double index = 2.0 * pi * 2.5 * 0.25 * 0.25;
    const analysis::Spectrum partial (play (patch, 69, 1.0).left, 48000.0);
    EXPECT_NEAR (partial.at (440.0) / dry, std::abs (analysis::besselJ0 (index)), 0.02);

    // Chamber B is modulated by its own depth: B heard alone, A silent.
    patch = patches::neutral();
    patch["a_niva"] = 0;
    patch["b_niva"] = 1;
    patch["nav_b"] = (float) nullAmount;
    const analysis::Spectrum bNull (play (patch, 69, 1.0).left, 48000.0);
    EXPECT_LT (bNull.at (440.0), dry * 0.01);
    EXPECT_GT (bNull.at (440.0 * 4.0), dry * 0.3);
}

TEST (Sound, ChamberBModulatesAEvenWhenSilent)
{
    // B a fifth up at level 0 still runs; its output (0.9 peak) moves A's phase by 2 x^2 cycles per
    // unit, so the index is 2 pi x 2 x^2 x 0.9 and the carrier nulls at J0's first zero.
    auto patch = patches::neutral();
    patch["b_semi"] = 7;
    const double dry = analysis::Spectrum (play (patch, 69, 1.0).left, 48000.0).at (440.0);
    const double x = std::sqrt (2.404826 / (2.0 * pi * 2.0 * 0.9));
    patch["b_till_a"] = (float) x;
    const analysis::Spectrum s (play (patch, 69, 1.0).left, 48000.0);
    const double fifth = 440.0 * std::pow (2.0, 7.0 / 12.0);
    EXPECT_LT (s.at (440.0), dry * 0.01);
    EXPECT_GT (s.at (440.0 + fifth), dry * 0.3);
    EXPECT_LT (s.at (fifth), dry * 1e-3) << "chamber B itself is not heard";
}

TEST (Sound, NoiseIsHeardWhenBrusIsUp)
{
    auto patch = patches::neutral();
    patch["a_niva"] = 0;
    const auto silent = play (patch, 60, 0.5);
    EXPECT_LT (analysis::rms (silent.left), 1e-6);

    patch["brus"] = 1;
    const auto noisy = play (patch, 60, 0.5);
    EXPECT_GT (analysis::rms (noisy.left), 0.02);
    EXPECT_GT (analysis::rms (noisy.right), 0.02);
    // Broadband: no single line dominates.
    const analysis::Spectrum s (noisy.left, 48000.0);
    EXPECT_LT (s.strongestOutside ({}, 0.0), 0.05);

    // A darker colour has less energy up high.
    patch["brusfarg"] = 0;
    const analysis::Spectrum dark (play (patch, 60, 0.5).left, 48000.0);
    EXPECT_LT (dark.bandEnergy (8000.0, 20000.0), s.bandEnergy (8000.0, 20000.0) * 0.1);
}

TEST (Sound, HighSawsHaveNoAliasing)
{
    auto patch = patches::neutral();
    patch["a_tab"] = 1; // SÅGBLAD, frame 0: a sawtooth
    for (double rate : { 44100.0, 48000.0 })
        for (int note = 96; note <= 116; ++note)
        {
            const auto t = play (patch, note, 0.75, rate);
            const analysis::Spectrum s (t.left, rate);
            const double f0 = noteHz (note);
            std::vector<double> harmonics;
            for (double h = f0; h < rate / 2.0; h += f0)
                harmonics.push_back (h);
            const double fundamental = s.at (f0);
            ASSERT_GT (fundamental, 0.1);
            double where = 0.0;
            const double worst = s.strongestOutside (harmonics, 10.0, 20.0, 20000.0, &where);
            EXPECT_LT (dB (worst / fundamental), -40.0) << "note " << note << " at " << rate << " Hz: " << where << " Hz";
        }
}
