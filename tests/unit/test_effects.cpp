/*
 * Unit tests for the effect chain (chorus, tape delay, reverb, width, master gain and look-ahead
 * limiter) and for the DC blocker, run on small stereo buffers built by the local helpers. Most
 * tests prepare a fresh vn::FxChain at a sample rate and set vn::Params with every mix at zero
 * except the one under test. They feed the chain through render, which splits the input into
 * chunks as the engine does. The limiter delays everything by lookAhead samples, so expected
 * outputs are read at an input index plus that delay. Limiter and DcBlocker are also run alone:
 * prepare comes before process, and reset must return them to the prepared state.
 */
#include "core/ParamLayout.h"
#include "engine/DcBlocker.h"
#include "engine/Effects.h"
#include "host/test_sound_analysis.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Peak bound that the limiter must keep; tests compare outputs against it and check that a
// prepared limiter holds exactly this ceiling.
constexpr float ceilingLevel = 0.96605086f;
// Samples by which the limiter delays its output: a dry impulse at input index 0 appears at output
// index 64.
constexpr int lookAhead = 64;

// Two channel buffers of equal length; every helper below keeps L and R the same size.
struct Stereo
{
    std::vector<float> L, R;
};

// Zero-filled buffers of n samples per channel; the other generators start from it.
Stereo silence (int n) { return { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) }; }

// One sample at index 0 per channel, each with its own height, so level checks on the dry signal
// and the echoes can tell the channels apart.
Stereo impulse (int n, float left, float right)
{
    auto s = silence (n);
    s.L[0] = left;
    s.R[0] = right;
    return s;
}

// Uniform noise in [-amplitude, amplitude]; a given seed gives the same buffer on every run, and
// drawing L then R in turn makes the channels differ.
Stereo noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    auto s = silence (n);
    for (int i = 0; i < n; ++i)
    {
        s.L[(size_t) i] = u (rng);
        s.R[(size_t) i] = u (rng);
    }
    return s;
}

/** All effect mixes at zero: the chain is width, master and limiter only. */
vn::Params dryParams()
{
    vn::Params p;
    p.ch_mix = p.dl_mix = p.rv_mix = 0.0f;
    // Width 1 and unit master leave the stereo image and the level as they are, so only the
    // limiter's delay stays in the path.
    p.bredd = 1.0f;
    p.master = 1.0f;
    return p;
}

// Position of a division label such as "1/4" among the delay-time names; dl_tid takes this index.
int delayIndex (const char* name) { return vn::delayTimeNames().indexOf (name); }

/** Feeds `in` through the chain in chunks, as the engine does, and returns the output. */
Stereo render (vn::FxChain& fx, const vn::Params& p, const Stereo& in, double bpm = 120.0, int chunk = 500,
               const float* sums = nullptr)
{
    // Denormals are flushed for the duration of the call, as around real processing, while long
    // tails decay towards zero.
    juce::ScopedNoDenormals noDenormals;
    const int n = (int) in.L.size();
    auto out = silence (n);
    // The last chunk is shorter when n is not a multiple of chunk: 48000 samples in chunks of 37
    // end with a chunk of 11. When sums is given, it carries modulation amounts indexed by
    // destination.
    for (int start = 0; start < n; start += chunk)
    {
        const int len = std::min (chunk, n - start);
        fx.process (p, sums, bpm, in.L.data() + start, in.R.data() + start, out.L.data() + start,
                    out.R.data() + start, len);
    }
    return out;
}

float peakOf (const std::vector<float>& x, int from, int to)
{
    float pk = 0.0f;
    // Both range ends are clamped to the buffer, so callers may pass a window that runs past
    // either end; an empty range gives 0.
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        pk = std::max (pk, std::abs (x[(size_t) i]));
    return pk;
}

double energyOf (const std::vector<float>& x, int from, int to)
{
    // Sum of squares, in double, over the same clamped range; tests take its square root as a
    // level or compare energies as ratios.
    double e = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        e += (double) x[(size_t) i] * x[(size_t) i];
    return e;
}

//==============================================================================
TEST (FxChainPrepare, RingsAreThePowerOfTwoAboveEachLongestDelay)
{
    // Expected buffer sizes for each rate. Each size is a power of two, and sizes double from
    // 22050 to 44100 Hz, while 48000 Hz shares 44100 Hz's sizes. Each mask is size − 1, so indices
    // wrap with a bitwise and.
    struct Case
    {
        float sr;
        uint32_t chorus, delay, reverb, pre;
    };
    for (auto c : { Case { 22050.0f, 2048, 131072, 8192, 4096 }, Case { 44100.0f, 4096, 262144, 16384, 8192 },
                    Case { 48000.0f, 4096, 262144, 16384, 8192 }, Case { 192000.0f, 16384, 1048576, 65536, 32768 } })
    {
        vn::FxChain fx;
        fx.prepare (c.sr);
        SCOPED_TRACE (c.sr);
        EXPECT_EQ (fx.chorus.ring[1].buf.size(), c.chorus);
        EXPECT_EQ (fx.delay.ring[0].buf.size(), c.delay);
        EXPECT_EQ (fx.reverb.line[7].buf.size(), c.reverb);
        EXPECT_EQ (fx.reverb.predelay.buf.size(), c.pre);
        EXPECT_EQ (fx.delay.ring[1].mask, c.delay - 1);
        // Prepare also sets the limiter to the ceiling with unity gain.
        EXPECT_FLOAT_EQ (fx.limiter.ceiling, ceilingLevel);
        EXPECT_FLOAT_EQ (fx.limiter.gain, 1.0f);
    }
}

//==============================================================================
// The tone filters are set again only when "dl_ton" moves, the low cut only by prepare: after every
// chunk's set-up both must hold what a fresh set-up at the knob and the rate gives.
TEST (FxDelay, ToneAndLowCutFollowTheKnobAndTheRate)
{
    vn::fx::TapeDelay delay;
    vn::Params p;
    for (const float rate : { 48000.0f, 44100.0f })
    {
        // Repeating 0.2 and 0.9 covers a knob that has not moved, and preparing at a second rate
        // checks that the low cut is set again for that rate.
        delay.prepare (rate);
        for (const float knob : { 0.55f, 0.2f, 0.2f, 0.9f, 0.9f, 0.0f, 0.55f })
        {
            SCOPED_TRACE (testing::Message() << "rate " << rate << " knob " << knob);
            p.dl_ton = knob;
            delay.set (p, vn::dsp::Ramp::steady (0.5f), 120.0);
            qs::Svf tone, lowCut;
            // The tone corner rises exponentially with the knob: 0 gives 600 Hz, 0.55 gives about
            // 600 × 25^0.55 ≈ 3.5 kHz, and 1 gives 15 kHz.
            tone.set (600.0f * std::pow (25.0f, knob), 0.7f, rate);
            lowCut.set (120.0f, 0.7f, rate);
            for (int c = 0; c < 2; ++c)
                for (const auto& [got, want] : { std::pair (&delay.tone[c], &tone), std::pair (&delay.lowCut[c], &lowCut) })
                {
                    // Exact equality: the coefficients must be what a fresh set gives, not a close
                    // value left over from an earlier knob or rate.
                    EXPECT_EQ (got->g, want->g);
                    EXPECT_EQ (got->k, want->k);
                    EXPECT_EQ (got->a1, want->a1);
                    EXPECT_EQ (got->a2, want->a2);
                    EXPECT_EQ (got->a3, want->a3);
                }
        }
    }
}

TEST (FxDelay, TimeAtTempoInSamples)
{
    // Each case turns a division at a tempo into samples. 1/4 at 120 BPM is half a second, 24000
    // samples at 48 kHz. 1/8. at 90 BPM is three quarters of a 0.667 s beat, 24000 again. 1/4. at
    // 30 BPM is 1.5 × 2 s, 144000.
    struct Case
    {
        const char* division;
        double bpm;
        float sr;
        double samples;
    };
    for (auto c : { Case { "1/4", 120.0, 48000.0f, 24000.0 }, Case { "1/8T", 120.0, 48000.0f, 7999.9992 },
                    Case { "1/16", 120.0, 44100.0f, 5512.5 }, Case { "1/8", 300.0, 192000.0f, 19200.0 },
                    Case { "1/8.", 90.0, 48000.0f, 24000.0 }, Case { "1/4T", 120.0, 48000.0f, 16000.0008 },
                    Case { "1/4.", 30.0, 48000.0f, 144000.0 } })
    {
        SCOPED_TRACE (c.division);
        ASSERT_GE (delayIndex (c.division), 0);
        // A tolerance of 0.002 samples lets the triplet values, given to four decimals, match.
        EXPECT_NEAR (vn::fx::TapeDelay::delaySamples (delayIndex (c.division), c.bpm, c.sr), c.samples, 0.002);
    }
    // Out-of-range choices take the nearest table entry.
    EXPECT_EQ (vn::fx::TapeDelay::delaySamples (-3, 120.0, 48000.0f), vn::fx::TapeDelay::delaySamples (0, 120.0, 48000.0f));
    // Index 40 gives the same result as index 6, so 6 is the table's last entry.
    EXPECT_EQ (vn::fx::TapeDelay::delaySamples (40, 120.0, 48000.0f), vn::fx::TapeDelay::delaySamples (6, 120.0, 48000.0f));
}

TEST (FxDelay, EchoArrivesAfterTheDelayTime)
{
    // With feedback at zero only one echo comes: the dry impulse at lookAhead, then the echo 24000
    // samples later at full height with mix 1, and nothing between.
    vn::FxChain fx;
    fx.prepare (48000.0f);
    auto p = dryParams();
    p.dl_mix = 1.0f;
    p.dl_aterk = 0.0f;
    p.dl_pingpong = false;

    p.dl_tid = delayIndex ("1/4");
    auto out = render (fx, p, impulse (30000, 0.25f, 0.25f));
    EXPECT_FLOAT_EQ (out.L[lookAhead], 0.25f);
    EXPECT_FLOAT_EQ (out.L[lookAhead + 24000], 0.25f);
    EXPECT_EQ (peakOf (out.L, lookAhead + 1, lookAhead + 24000), 0.0f);

    // 1/8T lands between two samples: 7999.9992 is read with interpolation.
    fx.prepare (48000.0f);
    p.dl_tid = delayIndex ("1/8T");
    out = render (fx, p, impulse (10000, 0.25f, 0.25f));
    // The interpolated echo splits between samples 7999 and 8000 past the dry one; the two add up
    // to the impulse height, with nearly all of it on 8000.
    const float early = out.L[lookAhead + 7999], late = out.L[lookAhead + 8000];
    EXPECT_NEAR (early + late, 0.25f, 1e-6f);
    EXPECT_GT (late, 0.2495f);
    EXPECT_GT (early, 0.0f);
}

TEST (FxDelay, FirstEchoIsInputTimesMixIncludingModulation)
{
    struct Case
    {
        // The mix that applies is dl_mix plus the modulation sum, held to 0..1: 0.3 + 0.5 gives
        // 0.8, 0.9 + 0.6 gives 1, and 0.4 − 0.9 gives 0.
        float dlMix, sum, mix;
    };
    for (auto c : { Case { 1.0f, 0.0f, 1.0f }, Case { 0.5f, 0.0f, 0.5f }, Case { 0.3f, 0.5f, 0.8f },
                    Case { 0.9f, 0.6f, 1.0f }, Case { 0.4f, -0.9f, 0.0f } })
    {
        SCOPED_TRACE (c.dlMix + c.sum);
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.dl_mix = c.dlMix;
        p.dl_aterk = 0.5f;
        p.dl_pingpong = false;
        p.dl_tid = delayIndex ("1/4");
        // Only the delay destination is modulated; the array has one slot per destination and
        // reaches process through render.
        float sums[vn::numModDestinations] = {};
        sums[vn::modDst::delay] = c.sum;
        const auto out = render (fx, p, impulse (30000, 0.4f, 0.2f), 120.0, 500, sums);
        // Feedback 0.5 does not change the first echo, which is the input times the mix that
        // applies, on each channel.
        EXPECT_NEAR (out.L[lookAhead + 24000], 0.4f * c.mix, 1e-6f);
        EXPECT_NEAR (out.R[lookAhead + 24000], 0.2f * c.mix, 1e-6f);
        EXPECT_NEAR (out.L[lookAhead], 0.4f, 1e-6f); // dry passes whatever the mix
    }
}

TEST (FxDelay, PingPongStartsLeftThenAlternates)
{
    // 1/8 at 120 BPM puts an echo every 12000 samples; the impulse is left-only, so any right
    // output comes from the ping-pong crossing.
    vn::FxChain fx;
    fx.prepare (48000.0f);
    auto p = dryParams();
    p.dl_mix = 1.0f;
    p.dl_aterk = 0.6f;
    p.dl_pingpong = true;
    p.dl_tid = delayIndex ("1/8");
    const int dt = 12000;
    const auto out = render (fx, p, impulse (4 * dt, 0.2f, 0.0f));

    // The left line takes the mono sum, so the first echo is half the left-only input.
    EXPECT_NEAR (out.L[lookAhead + dt], 0.1f, 1e-6f);
    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE (k);
        const int from = lookAhead + k * dt - 10, to = lookAhead + k * dt + 2000;
        // Odd echoes land on the left and even ones on the right; each window starts 10 samples
        // early to catch the arrival.
        const bool left = (k % 2) == 1;
        // The other side only carries the far tail of the feedback filters' ringing.
        const double here = energyOf (left ? out.L : out.R, from, to);
        EXPECT_GT (here, 1e-6);
        // The opposite side must carry less than a millionth of a millionth of this side's energy.
        EXPECT_LT (energyOf (left ? out.R : out.L, from, to), 1e-12 * here);
    }
}

TEST (FxDelay, SuccessiveEchoesFallByAConstantRatioProportionalToFeedback)
{
    // A short, quiet 440 Hz burst keeps the tape stage in its linear range.
    const int dt = 24000, burst = 2400;
    // Five beats of samples leave room for the burst and four echoes one beat apart.
    auto in = silence (5 * dt);
    for (int i = 0; i < burst; ++i)
    {
        const float w = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) burst);
        in.L[(size_t) i] = in.R[(size_t) i] = 0.01f * w * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f);
    }

    std::vector<double> loopGain;
    for (float feedback : { 0.2f, 0.4f, 0.6f })
    {
        SCOPED_TRACE (feedback);
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.dl_mix = 1.0f;
        p.dl_aterk = feedback;
        p.dl_pingpong = false;
        p.dl_tid = delayIndex ("1/4");
        p.dl_ton = 0.5f;
        const auto out = render (fx, p, in);

        std::vector<double> level;
        for (int k = 1; k <= 4; ++k)
            level.push_back (std::sqrt (energyOf (out.L, lookAhead + k * dt, lookAhead + k * dt + burst + 1000)));
        // Equal ratios between successive echoes show that the loop is linear at this level;
        // level[0] is the first echo.
        const double r1 = level[1] / level[0], r2 = level[2] / level[1], r3 = level[3] / level[2];
        EXPECT_NEAR (r2, r1, 0.01 * r1);
        EXPECT_NEAR (r3, r2, 0.01 * r2);
        // Dividing by feedback gives the gain the loop adds beyond the feedback amount, which must
        // be the same for all three settings; for example, a ratio of 0.516 at feedback 0.4 gives
        // 1.29.
        loopGain.push_back (r2 / feedback);
    }
    // The ratio scales with the feedback amount; the tape stage adds about 1.75 / 1.36 of gain.
    EXPECT_NEAR (loopGain[1], loopGain[0], 0.005 * loopGain[0]);
    EXPECT_NEAR (loopGain[2], loopGain[0], 0.005 * loopGain[0]);
    EXPECT_GT (loopGain[0], 1.22);
    EXPECT_LT (loopGain[0], 1.32);
}

//==============================================================================
// Echoes longer than a second used to stop inside the ring once the mix was down, then play back
// the next time the delay was turned up.
TEST (FxDelay, EchoLongerThanTheTailPlaysOutAfterTheMixDrops)
{
    // With no feedback and with feedback 0.5, a three-second echo must keep playing out after the
    // mix is dropped.
    for (float feedback : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (feedback);
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.dl_aterk = feedback;
        p.dl_pingpong = false;
        p.dl_tid = delayIndex ("1/4."); // 1.5 beats at 30 BPM: 3 seconds
        const double bpm = 30.0;
        const int dt = 144000;

        p.dl_mix = 1.0f;
        render (fx, p, impulse (500, 0.5f, 0.5f), bpm);
        p.dl_mix = 0.0f;
        // The impulse went in during the first 500 samples, so its echo, due at input index 144000
        // plus the look-ahead, sits 500 samples earlier in this second render.
        const auto after = render (fx, p, silence (dt + 1000), bpm);
        EXPECT_NEAR (after.L[(size_t) (dt - 500 + lookAhead)], 0.5f, 1e-6f) << "the echo rings out with the mix down";

        // Let everything play out until the delay stops.
        int waited = 0;
        // Renders one second at a time until the delay reports its tail over, giving up after 200
        // s.
        while (fx.delay.tail > 0 && waited < 200 * 48000)
        {
            render (fx, p, silence (48000), bpm);
            waited += 48000;
        }
        ASSERT_EQ (fx.delay.tail, 0);

        p.dl_mix = 1.0f;
        // Turning the mix back up must not release a stale echo stored in the ring.
        const auto reopened = render (fx, p, silence (2 * dt), bpm);
        EXPECT_LT (peakOf (reopened.L, 0, 2 * dt), 1e-4f) << "nothing left frozen in the ring";
    }
}

TEST (FxDelay, TailCoversTheLongestDelay)
{
    // The tail is at least one second. A 0.5 s delay at 48 kHz and a 0.125 s delay at 44.1 kHz
    // both get exactly one second, while longer delays get more than the delay itself plus a
    // sample.
    EXPECT_EQ (vn::fx::TapeDelay::delayTailLength (24000.0f, 48000.0f), 48000);
    EXPECT_EQ (vn::fx::TapeDelay::delayTailLength (5512.5f, 44100.0f), 44100);
    EXPECT_GT (vn::fx::TapeDelay::delayTailLength (144000.0f, 48000.0f), 144001);
    EXPECT_GT (vn::fx::TapeDelay::delayTailLength (576000.0f, 192000.0f), 576001);
}

//==============================================================================
TEST (FxTails, TurningTheMixDownNeitherCutsNorScalesWhatIsInTheLines)
{
    struct Case
    {
        // A pointer to member picks which mix is tested, so the same steps run for delay and
        // reverb.
        const char* name;
        float vn::Params::*mix;
    };
    for (auto c : { Case { "delay", &vn::Params::dl_mix }, Case { "reverb", &vn::Params::rv_mix } })
    {
        SCOPED_TRACE (c.name);
        auto p = dryParams();
        p.dl_tid = delayIndex ("1/8");
        p.dl_aterk = 0.5f;
        p.rv_storlek = 0.8f;
        p.*c.mix = 0.7f;

        // Two chains get the same impulse at mix 0.7 and then go on with silence, one keeping the
        // mix and one with it at zero. Bit-identical outputs show that the mix acts only on what
        // is fed in, not on what the lines return.
        vn::FxChain held, dropped;
        held.prepare (48000.0f);
        dropped.prepare (48000.0f);
        const auto in = impulse (2000, 0.3f, 0.1f);
        render (held, p, in);
        render (dropped, p, in);

        auto down = p;
        down.*c.mix = 0.0f;
        const auto a = render (held, p, silence (48000));
        const auto b = render (dropped, down, silence (48000));
        // The chain with the mix down must still sound, so the equality below is not just two
        // silences.
        EXPECT_GT (energyOf (b.L, 0, 48000), 1e-4);
        for (int i = 0; i < 48000; ++i)
        {
            ASSERT_EQ (a.L[(size_t) i], b.L[(size_t) i]) << i;
            ASSERT_EQ (a.R[(size_t) i], b.R[(size_t) i]) << i;
        }
    }
}

TEST (FxTails, ReverbStopsAfterTwoSilentSecondsAndKeepsItsLines)
{
    vn::FxChain fx;
    fx.prepare (48000.0f);
    auto p = dryParams();
    p.rv_mix = 1.0f;
    // A small, damped room keeps the tail short; the mix is at zero for the whole wait.
    p.rv_storlek = 0.2f;
    p.rv_damp = 0.9f;
    render (fx, p, impulse (1000, 0.5f, 0.5f));
    p.rv_mix = 0.0f;

    int waited = 0;
    // Renders 0.1 s at a time until the reverb reports its tail over, for at most a minute.
    while (fx.reverb.tail > 0 && waited < 60 * 48000)
    {
        render (fx, p, silence (4800));
        waited += 4800;
    }
    ASSERT_EQ (fx.reverb.tail, 0);
    // The tail counter runs for at least two seconds before it ends.
    EXPECT_GE (waited, 2 * 48000);

    // The write position of one line is kept, to show that a stopped reverb does not advance its
    // lines.
    const auto write = fx.reverb.line[3].write;
    const auto in = noise (3000, 0.5f, 7);
    const auto out = render (fx, p, in);
    EXPECT_EQ (fx.reverb.line[3].write, write) << "a stopped reverb leaves its lines alone";
    // With the reverb stopped and its mix at zero, the output is the input shifted by the
    // look-ahead.
    for (int i = lookAhead; i < 3000; ++i)
        ASSERT_NEAR (out.L[(size_t) i], in.L[(size_t) (i - lookAhead)], 1e-6f);
}

//==============================================================================
TEST (FxChorus, MixesDryAndDelayedInExactProportion)
{
    // With no depth the chorus is a fixed delay of 12 ms less one sample.
    struct Case
    {
        // The expected gains follow dry = 1 − 0.25 × mix and wet = 0.75 × mix: mix 0.5 gives 0.875
        // and 0.375.
        float mix, dry, wet;
    };
    for (auto c : { Case { 1.0f, 0.75f, 0.75f }, Case { 0.5f, 0.875f, 0.375f }, Case { 0.2f, 0.95f, 0.15f } })
    {
        SCOPED_TRACE (c.mix);
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.ch_mix = c.mix;
        p.ch_djup = 0.0f;
        const auto out = render (fx, p, impulse (2000, 0.5f, 0.25f));
        // 12 ms at 48 kHz is 576 samples; one less puts the wet sample 575 after the dry one.
        const int wetAt = lookAhead + 575;
        EXPECT_NEAR (out.L[lookAhead], 0.5f * c.dry, 1e-6f);
        EXPECT_NEAR (out.R[lookAhead], 0.25f * c.dry, 1e-6f);
        EXPECT_NEAR (out.L[(size_t) wetAt], 0.5f * c.wet, 1e-6f);
        EXPECT_NEAR (out.R[(size_t) wetAt], 0.25f * c.wet, 1e-6f);
        // Only the dry sample and the one delayed sample may be non-zero; zero depth leaves no
        // spread.
        EXPECT_LT (peakOf (out.L, lookAhead + 1, wetAt), 1e-7f);
        EXPECT_LT (peakOf (out.L, wetAt + 1, 2000), 1e-7f);
    }
}

TEST (FxChorus, LeftTapFollowsTheSineRightTapTheCosine)
{
    // With the rate at zero the phase rests at 0: sin 0 leaves the left tap at 12 ms, cos 1 moves
    // the right one a full depth (6 ms) further.
    vn::FxChain fx;
    // The right tap's extra 6 ms is 288 samples at 48 kHz. 0.375 is the 0.5 impulse times the 0.75
    // wet gain at mix 1, and after its dry sample the right side stays silent until the tap
    // arrives.
    fx.prepare (48000.0f);
    auto p = dryParams();
    p.ch_mix = 1.0f;
    p.ch_djup = 1.0f;
    p.ch_hast = 0.0f;
    const auto out = render (fx, p, impulse (1500, 0.5f, 0.5f));
    EXPECT_NEAR (out.L[lookAhead + 575], 0.375f, 1e-6f);
    EXPECT_NEAR (out.R[lookAhead + 575 + 288], 0.375f, 1e-6f);
    EXPECT_LT (peakOf (out.R, lookAhead + 1, lookAhead + 575 + 288), 1e-7f);
}

//==============================================================================
TEST (FxReverb, FirstReflectionsArriveAtTheLineLengthsAfterThePredelay)
{
    // Nominal lengths of the eight reverb lines in milliseconds; times 48 gives samples at 48 kHz.
    const float lineMs[8] = { 31.3f, 37.9f, 41.1f, 47.3f, 53.7f, 59.1f, 67.3f, 73.9f };
    for (float size : { 0.0f, 0.6f, 1.0f })
    {
        SCOPED_TRACE (size);
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.rv_mix = 1.0f;
        p.rv_storlek = size;
        const int n = 20000;
        auto out = render (fx, p, impulse (n, 0.5f, 0.5f));
        out.L[lookAhead] -= 0.5f; // the dry impulse
        out.R[lookAhead] -= 0.5f;

        // The predelay hands the mono sum on after 575 samples; the even lines (left) take it
        // inverted and halved, the odd lines (right) upright; each side's output is 0.35 × its lines.
        const int pre = lookAhead + 575;
        const double scale = 1.5 * size + 0.5;
        const double firstReturn = lineMs[0] * 48.0 * scale * 2.0; // before this only first arrivals
        for (int k = 0; k < 8; ++k)
        {
            const double len = lineMs[k] * 48.0 * scale;
            if (len + 2.0 >= firstReturn)
                continue;
            SCOPED_TRACE (k);
            const auto& side = (k % 2) == 0 ? out.L : out.R;
            const int at = pre + (int) std::floor (len);
            // A fractional length splits the arrival between two neighbouring samples, so their
            // sum is compared with the whole first arrival.
            const float arrived = side[(size_t) at] + side[(size_t) at + 1];
            EXPECT_NEAR (arrived, (k % 2) == 0 ? -0.0875f : 0.0875f, 1e-5f);
            EXPECT_LT (std::abs (side[(size_t) at - 1]), 1e-7f);
        }
        // Nothing comes back before the shortest line has gone round once.
        EXPECT_LT (peakOf (out.L, 0, pre + (int) (lineMs[0] * 48.0 * scale)), 1e-7f);
        EXPECT_LT (peakOf (out.R, 0, pre + (int) (lineMs[1] * 48.0 * scale)), 1e-7f);
    }
}

TEST (FxReverb, LargerRoomRingsLonger)
{
    // Energy from 1 s to 2 s after the impulse, on the left channel, for the smallest and the
    // largest room with no damping.
    double lateEnergy[2];
    int i = 0;
    for (float size : { 0.0f, 1.0f })
    {
        vn::FxChain fx;
        fx.prepare (48000.0f);
        auto p = dryParams();
        p.rv_mix = 1.0f;
        p.rv_storlek = size;
        p.rv_damp = 0.0f;
        const auto out = render (fx, p, impulse (96000, 0.5f, 0.5f));
        lateEnergy[i++] = energyOf (out.L, 48000, 96000);
    }
    EXPECT_GT (lateEnergy[1], 1000.0 * lateEnergy[0]);
}

//==============================================================================
TEST (FxWidthMaster, WidthAndMasterGain)
{
    struct Case
    {
        float width, db;
    };
    // Noise at 0.2 keeps even width 2 at +6 dB under the ceiling (at most 0.4 × 2 ≈ 0.8), so only
    // the look-ahead delay and the gain act.
    const auto in = noise (4000, 0.2f, 3);
    for (auto c : { Case { 0.0f, 0.0f }, Case { 1.0f, 0.0f }, Case { 2.0f, 0.0f }, Case { 1.0f, -6.0f },
                    Case { 0.5f, -24.0f }, Case { 2.0f, 6.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " / " + juce::String (c.db) + " dB");
        vn::FxChain fx;
        fx.prepare (44100.0f);
        auto p = dryParams();
        p.bredd = c.width;
        p.master = juce::Decibels::decibelsToGain (c.db);
        const auto out = render (fx, p, in);
        const float g = std::pow (10.0f, c.db / 20.0f);
        for (int i = lookAhead; i < 4000; ++i)
        {
            const float l = in.L[(size_t) (i - lookAhead)], r = in.R[(size_t) (i - lookAhead)];
            // The expected output is mid plus width times side: width 0 gives the mean of both
            // channels, 0.5 gives 0.75 of its own channel plus 0.25 of the other, 2 gives 1.5 of
            // its own minus 0.5 of the other, and 1 leaves both as they are.
            float el = l, er = r;
            if (c.width == 0.0f)
                el = er = 0.5f * (l + r);
            else if (c.width == 2.0f)
                el = 1.5f * l - 0.5f * r, er = 1.5f * r - 0.5f * l;
            else if (c.width == 0.5f)
                el = 0.75f * l + 0.25f * r, er = 0.75f * r + 0.25f * l;
            ASSERT_NEAR (out.L[(size_t) i], el * g, 2e-6f) << i;
            ASSERT_NEAR (out.R[(size_t) i], er * g, 2e-6f) << i;
        }
    }
}

TEST (FxWidthMaster, MonoHostGetsTheLeftOutput)
{
    // Two chains with every mix at half: one renders stereo in chunks of 500, the other takes all
    // 3000 samples in one call with no right output buffer.
    vn::FxChain stereo, mono;
    stereo.prepare (48000.0f);
    mono.prepare (48000.0f);
    auto p = dryParams();
    p.rv_mix = 0.5f;
    p.dl_mix = 0.5f;
    p.ch_mix = 0.5f;
    const auto in = noise (3000, 0.3f, 11);
    const auto ref = render (stereo, p, in);
    std::vector<float> left (3000);
    juce::ScopedNoDenormals noDenormals;
    const float peak = mono.process (p, nullptr, 120.0, in.L.data(), in.R.data(), left.data(), nullptr, 3000);
    // The left output must match the stereo run bit for bit, even though the call length differs.
    EXPECT_EQ (left, ref.L);
    EXPECT_GE (peak, peakOf (ref.R, 0, 3000)) << "the peak still covers both channels";
}

//==============================================================================
Stereo limiterInput (const char* kind, float sr, int n)
{
    // Builds limiter test material of n samples; any kind other than "noise" or "square+12dB"
    // gives the spikes.
    auto s = silence (n);
    if (juce::String (kind) == "noise")
        return noise (n, 1.0f, 5);
    if (juce::String (kind) == "square+12dB")
    {
        const float amp = juce::Decibels::decibelsToGain (12.0f);
        for (int i = 0; i < n; ++i)
            s.L[(size_t) i] = s.R[(size_t) i] = std::fmod ((float) i * 110.0f / sr, 1.0f) < 0.5f ? amp : -amp;
        return s;
    }
    // Isolated single-sample spikes of either sign, on silence and on quiet noise.
    s = noise (n, 0.05f, 9);
    // Left spikes of ±20 every 1777 samples, with the sign set by index parity; the right gets 4.0
    // 300 samples later, or at the same index when that would run past the end.
    for (int i = 100; i < n; i += 1777)
    {
        s.L[(size_t) i] = (i % 2) == 0 ? 20.0f : -20.0f;
        s.R[(size_t) (i + 300 < n ? i + 300 : i)] = 4.0f;
    }
    return s;
}

TEST (FxLimiter, OutputNeverExceedsTheCeiling)
{
    // Every rate, kind and chunk length; one chain is reused for the three chunk lengths, so each
    // later pass starts from the state the previous one left.
    for (float sr : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (const char* kind : { "noise", "square+12dB", "spikes" })
        {
            SCOPED_TRACE (juce::String (sr) + " " + kind);
            vn::FxChain fx;
            fx.prepare (sr);
            const int n = (int) sr; // one second
            const auto in = limiterInput (kind, sr, n);
            for (int chunk : { 1, 37, 4096 })
            {
                const auto out = render (fx, dryParams(), in, 120.0, chunk);
                EXPECT_LE (peakOf (out.L, 0, n), ceilingLevel);
                EXPECT_LE (peakOf (out.R, 0, n), ceilingLevel);
            }
            if (juce::String (kind) == "square+12dB")
            {
                // Settled, the square is held just under the ceiling rather than squashed.
                const auto out = render (fx, dryParams(), in, 120.0, 512);
                // After those passes the limiter has adapted, and over the second half the peak
                // must stay above 95 % of the ceiling.
                EXPECT_GT (peakOf (out.L, n / 2, n), 0.95f * ceilingLevel);
            }
        }
}

TEST (FxLimiter, MaterialBelowTheCeilingOnlyGetsTheLookAheadDelay)
{
    // Noise up to 0.95 stays under the ceiling, so the output must be exactly the input delayed by
    // lookAhead at every rate, with chunks of 333 that do not divide the length.
    for (float sr : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE (sr);
        vn::FxChain fx;
        fx.prepare (sr);
        auto in = noise (20000, 0.95f, 21);
        in.R = in.L; // a centred signal passes width 1 bit for bit
        const auto out = render (fx, dryParams(), in, 120.0, 333);
        // The first lookAhead outputs come from the limiter's empty buffer.
        EXPECT_EQ (peakOf (out.L, 0, lookAhead), 0.0f);
        for (int i = lookAhead; i < 20000; ++i)
        {
            ASSERT_EQ (out.L[(size_t) i], in.L[(size_t) (i - lookAhead)]) << i;
            ASSERT_EQ (out.R[(size_t) i], in.R[(size_t) (i - lookAhead)]) << i;
        }
    }
}

TEST (FxLimiter, SpikePullsTheGainDownBeforeItLeavesAndRecoversAfter)
{
    vn::FxChain fx;
    fx.prepare (48000.0f);
    // The spike at 10000 leaves at output index 10064, so the gain must already be falling over
    // the 64 samples before that.
    const int n = 48000, spikeAt = 10000;
    auto in = silence (n);
    for (int i = 0; i < n; ++i) // a +-0.5 square of 750 Hz: audio, as the limiter meets it behind the DC blocker
        in.L[(size_t) i] = (i / 32) % 2 == 0 ? 0.5f : -0.5f;
    in.R = in.L;
    in.L[spikeAt] = in.R[spikeAt] = 2.0f;
    const auto out = render (fx, dryParams(), in);
    const auto level = [&out] (int i) { return std::abs (out.L[(size_t) i]); };

    // Output index i carries input i − 64, so here the spike has not yet entered the look-ahead
    // and the square passes at its full 0.5.
    EXPECT_EQ (level (spikeAt - 1), 0.5f);
    EXPECT_LT (level (spikeAt), 0.5f) << "the gain starts falling as the spike enters the look-ahead";
    EXPECT_LT (level (spikeAt + lookAhead - 1), 0.3f);
    EXPECT_LE (level (spikeAt + lookAhead), ceilingLevel);
    // Hold and peak decay keep the gain down for a while; the 80 ms release brings it back.
    EXPECT_LT (level (spikeAt + 2 * lookAhead), 0.3f);
    // Half a second after the spike the gain is back to within 0.001 of unity.
    EXPECT_NEAR (level (spikeAt + 24000), 0.5f, 0.001f);
}

TEST (FxLimiter, AddsNoOffsetToAWaveTallerOnOneSideAndSettlesToSilence)
{
    // A 55 Hz pulse wave 6 dB over the ceiling, +2 for a fifth of the cycle and -0.5 for the rest:
    // no DC of its own, but the gain is down for the tall side and partly back up on the low one.
    constexpr float sr = 48000.0f;
    // Two seconds of sound and six of silence for the tail. The pulse mean is 0.2 × 2 + 0.8 ×
    // (−0.5) = 0, so any mean in the output comes from the limiter.
    const int n = 8 * (int) sr, soundEnd = 2 * (int) sr; // the trim's tail takes about 4 s to settle
    std::vector<float> wave ((size_t) n, 0.0f);
    for (int i = 0; i < soundEnd; ++i)
        wave[(size_t) i] = std::fmod ((float) i * 55.0f / sr, 1.0f) < 0.2f ? 2.0f : -0.5f;

    // Runs a copy of the wave through a limiter in chunks of the given length and returns both
    // processed channels.
    const auto run = [&] (vn::fx::Limiter& limiter, int chunk)
    {
        auto L = wave, R = wave;
        for (int start = 0; start < n; start += chunk)
            limiter.process (L.data() + start, R.data() + start, std::min (chunk, n - start));
        return std::make_pair (L, R);
    };
    vn::fx::Limiter limiter;
    limiter.prepare (sr);
    const auto [L, R] = run (limiter, 512);

    double mean = 0.0; // over the second half of the sound, whole cycles of the wave
    // From the 1 s mark there are floor(48000 × 55 / 48000) = 55 whole cycles, which is 48000
    // samples; the output is read lookAhead later so it lines up with the input.
    const int from = soundEnd / 2, cycles = (int) std::floor ((float) (soundEnd - from) * 55.0f / sr);
    const int span = (int) std::lround (cycles * sr / 55.0f);
    for (int i = from; i < from + span; ++i)
        mean += L[(size_t) (i + lookAhead)];
    mean /= span;
    EXPECT_LT (std::abs (mean), 1.0e-3) << "-60 dBFS";
    EXPECT_LE (*std::max_element (L.begin(), L.end()), ceilingLevel);
    EXPECT_GE (*std::min_element (L.begin(), L.end()), -ceilingLevel);
    // Identical inputs on both channels must give identical outputs.
    EXPECT_EQ (L, R);
    for (int i = n - (int) sr / 2; i < n; ++i)
        ASSERT_EQ (L[(size_t) i], 0.0f) << "a settled tail is silence, " << i;

    // What follows a reset hangs on nothing that came before it, whatever the piece length.
    limiter.reset();
    vn::fx::Limiter fresh;
    fresh.prepare (sr);
    EXPECT_EQ (run (limiter, 1), run (fresh, 4096));
}

TEST (FxLimiter, ACutOffSoundLeavesTheLookAheadAsItWasThenNothing)
{
    // The tall-sided pulse of the test above, cut off after a second while the gain is down: the
    // trim holds an offset taken off it. Told to clear once drained, the limiter still puts out
    // the last 64 samples as before; after them, silence in gives silence out at once, where the
    // trim would otherwise swing on for about a second. Whatever the chunk length.
    constexpr float sr = 48000.0f;
    // Two seconds: the wave fills the first, silence the second.
    const int n = 2 * (int) sr, cut = (int) sr;
    std::vector<float> wave ((size_t) n, 0.0f);
    for (int i = 0; i < cut; ++i)
        wave[(size_t) i] = std::fmod ((float) i * 55.0f / sr, 1.0f) < 0.2f ? 2.0f : -0.5f;

    const auto run = [&] (int chunk, bool clear)
    {
        vn::fx::Limiter limiter;
        limiter.prepare (sr);
        auto L = wave, R = wave;
        for (int start = 0; start < n;)
        {
            // The clear is requested just before the first sample after the cut.
            if (clear && start == cut)
                limiter.clearTrimWhenDrained();
            // With chunk 37 the last chunk before the cut is shortened: 48000 = 1297 × 37 + 11, so
            // an 11-sample chunk ends there.
            const int len = std::min (chunk, (start < cut ? cut : n) - start); // a chunk ends at the cut
            limiter.process (L.data() + start, R.data() + start, len);
            start += len;
        }
        return L;
    };
    const auto kept = run (1000, false);
    // Without the clear, output two look-aheads past the cut is still above 1e-3, so the zeros
    // checked below come from the clear.
    EXPECT_GT (std::abs (kept[(size_t) (cut + 2 * lookAhead)]), 1.0e-3f) << "the trim swings on when not cleared";
    for (const int chunk : { 1, 37, 1000 })
    {
        SCOPED_TRACE (chunk);
        const auto cleared = run (chunk, true);
        // Up to cut + lookAhead the cleared run matches the uncleared one sample for sample, for
        // every chunk length.
        for (int i = 0; i < cut + lookAhead; ++i)
            ASSERT_EQ (cleared[(size_t) i], kept[(size_t) i]) << i;
        for (int i = cut + lookAhead; i < n; ++i)
            ASSERT_EQ (cleared[(size_t) i], 0.0f) << i;
    }
}

//==============================================================================
TEST (FxChainRobustness, AnyRateAndChunkLengthStaysFiniteAndBounded)
{
    // Every mix, depth, feedback, size and width at or near its top, with full-scale noise, at low
    // and high rates and in one-sample and long chunks; 30 BPM gives long delay times.
    for (float sr : { 22050.0f, 44100.0f, 192000.0f })
        for (int chunk : { 1, 63, 8192 })
        {
            SCOPED_TRACE (juce::String (sr) + " / " + juce::String (chunk));
            vn::FxChain fx;
            fx.prepare (sr);
            auto p = dryParams();
            p.ch_mix = p.dl_mix = p.rv_mix = 1.0f;
            p.ch_djup = 1.0f;
            p.ch_hast = 10.0f;
            p.dl_aterk = 0.95f;
            p.dl_ton = 1.0f;
            p.rv_storlek = 1.0f;
            p.rv_damp = 0.0f;
            p.bredd = 2.0f;
            p.master = juce::Decibels::decibelsToGain (6.0f);
            const auto out = render (fx, p, noise (16384, 1.0f, 1), 30.0, chunk);
            for (size_t i = 0; i < out.L.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out.L[i]) && std::isfinite (out.R[i])) << i;
                // Whatever the settings, every sample must be finite and no larger than the
                // ceiling.
                ASSERT_LE (std::max (std::abs (out.L[i]), std::abs (out.R[i])), ceilingLevel) << i;
            }
        }
}

//==============================================================================
/** Gain of the blocker for a sine at hz, measured over whole cycles after it has settled. */
double dcBlockerGainDb (float sr, double hz)
{
    vn::fx::DcBlocker dc;
    dc.prepare (sr);
    // Settles for half a second, then measures over whole cycles, at least four or a fifth of a
    // second's worth: 20 Hz at 48 kHz gives 4 cycles, 9600 samples.
    const int settle = (int) sr / 2, cycles = std::max (4, (int) (hz * 0.2)), n = (int) std::lround (cycles * sr / hz);
    std::vector<float> L ((size_t) (settle + n)), R (L.size());
    for (size_t i = 0; i < L.size(); ++i)
        L[i] = R[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sr);
    dc.process (L.data(), R.data(), (int) L.size());
    return 20.0 * std::log10 (std::abs (analysis::toneAt (L, (size_t) settle, (size_t) n, hz, sr)));
}

TEST (FxDcBlocker, PassesTwentyHertzAndUpWithinATenthOfADecibel)
{
    // Third-octave steps from 20 Hz up to the lower of 20 kHz and 0.45 of the rate, for example
    // below 9922.5 Hz at 22050.
    for (float sr : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (double hz = 20.0; hz < std::min (20000.0, 0.45 * sr); hz *= std::pow (2.0, 1.0 / 3.0))
        {
            SCOPED_TRACE (juce::String (sr) + " Hz rate, " + juce::String (hz) + " Hz");
            const double db = dcBlockerGainDb (sr, hz);
            EXPECT_GT (db, -0.1);
            EXPECT_LT (db, 0.01);
        }
    // At the blocker's own corner frequency the gain must be half power.
    EXPECT_NEAR (dcBlockerGainDb (48000.0f, vn::fx::DcBlocker::cornerHz), -3.01, 0.05) << "the corner";
}

TEST (FxDcBlocker, TakesAnOffsetOffBothChannelsAndStartsCleanAfterReset)
{
    // Opposite offsets of ±0.25 on a shared tone, so the blocker must remove each channel's offset
    // on its own.
    vn::fx::DcBlocker dc;
    dc.prepare (48000.0f);
    const int n = 48000;
    std::vector<float> L ((size_t) n), R ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const float tone = 0.3f * std::sin (0.05f * (float) i);
        L[(size_t) i] = 0.25f + tone;
        R[(size_t) i] = -0.25f + tone;
    }
    const auto in = L;
    dc.process (L.data(), R.data(), n);
    double meanL = 0.0, meanR = 0.0;
    // The mean is taken over the second half of the second, after the blocker has settled.
    for (int i = n / 2; i < n; ++i)
    {
        meanL += L[(size_t) i];
        meanR += R[(size_t) i];
    }
    EXPECT_LT (std::abs (meanL / (n / 2)), 1e-5) << "-100 dB";
    EXPECT_LT (std::abs (meanR / (n / 2)), 1e-5);
    // The step of -0.25 at the start swings back: no quarter second holds 5 % of it (the tone
    // averages out to well under that).
    double worst = 0.0, sum = 0.0;
    // A running sum over 12000 samples, a quarter second at 48 kHz, tracks the right channel's
    // worst short-term mean.
    for (int i = 0; i < n; ++i)
    {
        sum += R[(size_t) i];
        if (i >= 12000)
            sum -= R[(size_t) (i - 12000)];
        worst = std::max (worst, std::abs (sum / 12000.0));
    }
    EXPECT_LT (worst, 0.05 * 0.25);

    // After reset, the first 100 samples of the same left input must match a newly prepared
    // blocker's output exactly.
    dc.reset();
    vn::fx::DcBlocker fresh;
    fresh.prepare (48000.0f);
    auto again = in, first = in;
    std::vector<float> right ((size_t) n, 0.0f), silent ((size_t) n, 0.0f);
    dc.process (again.data(), right.data(), 100);
    fresh.process (first.data(), silent.data(), 100);
    EXPECT_EQ (again, first) << "no memory of the earlier signal";
    // A silent right input gives silence, so nothing of the earlier −0.25 right offset survives
    // the reset.
    EXPECT_EQ (right[50], 0.0f);
}
} // namespace
