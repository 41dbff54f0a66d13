// The DC removal on the way out turns the phase of a bass only a little: a steady tone rendered
// through the engine, against the same render with the DC blocker opened (0 Hz passes all).

#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterType.h"
#include "host/test_sound_analysis.h"
#include "test_voice_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using OutputPhase = vt::WithBank;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The left output's component at hz (complex amplitude) over the second second of a held note:
    one plain oscillator tuned to hz, no filter, drive or effects. */
std::complex<double> heldTone (double rate, double hz, bool blockerOpen)
{
    auto s = vt::preparedSynth (rate, 512);
    if (blockerOpen)
        s->dcBlocker.prepare ((float) rate, 0.0f);

    vn::Params p;
    p.chamber[0].uni = 1;
    p.chamber[1].niva = 0.0f;
    p.filter[0].typ = p.filter[1].typ = (int32_t) vn::FilterType::off;
    p.driv_typ = (int32_t) vn::DriveShape::off;
    p.env[0] = { 0.001f, 0.3f, 1.0f, 0.3f };
    const int note = (int) std::lround (69.0 + 12.0 * std::log2 (hz / 440.0));
    p.chamber[0].fin = (float) (1200.0 * std::log2 (hz / (440.0 * std::pow (2.0, (note - 69) / 12.0))));
    vt::noteOn (*s, p, note);

    constexpr int chunk = 512;
    juce::AudioBuffer<float> out (2, chunk);
    std::vector<float> left;
    while (left.size() < (size_t) (2.0 * rate))
    {
        s->process (p, 120.0, 0.0, out, 0, chunk);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + chunk);
    }

    const int cycles = (int) hz; // whole cycles of the tone in a second
    return analysis::toneAt (left, (size_t) rate, (size_t) std::lround (cycles * rate / hz), hz, rate);
}
} // namespace

TEST_F (OutputPhase, ABassToneIsTurnedAtMostTwentyDegreesAtThirtyHertzAndTenAtSixty)
{
    struct Case
    {
        double rate, hz, maxDegrees;
    };
    for (const auto c : { Case { 48000.0, 30.0, 20.0 }, Case { 48000.0, 60.0, 10.0 }, Case { 44100.0, 30.0, 20.0 },
                          Case { 44100.0, 60.0, 10.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate);
        const auto open = heldTone (c.rate, c.hz, true);
        const auto blocked = heldTone (c.rate, c.hz, false);
        ASSERT_GT (std::abs (open), 0.1) << "the tone is there";
        const double degrees = std::arg (blocked / open) * 180.0 / pi;
        EXPECT_LE (std::abs (degrees), c.maxDegrees);
        EXPECT_GT (degrees, 0.0) << "a high-pass leads";
        EXPECT_NEAR (20.0 * std::log10 (std::abs (blocked / open)), 0.0, 0.1) << "the level stays";
    }
}
