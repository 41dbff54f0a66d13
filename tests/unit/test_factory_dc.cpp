// No factory program puts DC on the output: a chord held for 4 s and released, at 48 kHz.

#include "core/VindraProcessor.h"
#include "presets/Preset.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int shards = 12; // CTest runs the shards side by side; each stays a few seconds long
constexpr int holdBlocks = 375;    // 4 s
constexpr int releaseBlocks = 282; // 3 s

struct DcFigures
{
    double steady[2] = {};      // mean of each channel over the last 2 s of the hold
    double runningMean[2] = {}; // largest |0.25 s smooth mean|, per channel
};

double dbfs (double x) { return 20.0 * std::log10 (std::max (std::abs (x), 1e-12)); }

struct Stereo
{
    std::vector<float> ch[2];
};

/** Holds the chord for 4 s and lets it go for 3 s. `blockerCornerHz` below 0 keeps the engine's own. */
Stereo renderChord (VindraProcessor& processor, int program, float blockerCornerHz = -1.0f)
{
    processor.applyPreset (program);
    processor.prepareToPlay (rate, block);
    if (blockerCornerHz >= 0.0f)
        processor.synth.dcBlocker.prepare ((float) rate, blockerCornerHz);

    Stereo take;
    auto& out = take.ch;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < holdBlocks + releaseBlocks; ++b)
    {
        juce::MidiBuffer midi;
        for (int note : { 48, 52, 55, 60 })
        {
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (b == holdBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
    }
    return take;
}

/** A smooth 0.25 s moving average: three cascaded boxcars of a twelfth of a second each, so that
    a low note (a 30 Hz bass reads below -50 dB) does not count as DC. */
std::vector<double> smoothMean (const std::vector<float>& x)
{
    const size_t w = (size_t) (rate / 12.0);
    std::vector<double> y (x.begin(), x.end());
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<double> next (y.size(), 0.0);
        double sum = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            sum += y[i];
            if (i >= w)
                sum -= y[i - w];
            next[i] = sum / (double) w;
        }
        y.swap (next);
    }
    return y;
}

DcFigures measureDc (const Stereo& take)
{
    const auto& out = take.ch;
    DcFigures f;
    const size_t span = (size_t) (2.0 * rate), holdEnd = (size_t) holdBlocks * block;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& x = out[ch];
        double steady = 0.0, weights = 0.0; // Hann-weighted over the last 2 s of the hold
        for (size_t i = 0; i < span; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (6.283185307179586 * (double) i / (double) span);
            steady += w * x[holdEnd - span + i];
            weights += w;
        }
        f.steady[ch] = steady / weights;

        const auto mean = smoothMean (x);
        for (size_t i = (size_t) (0.25 * rate); i < mean.size(); ++i) // once the window is full
            f.runningMean[ch] = std::max (f.runningMean[ch], std::abs (mean[i]));
    }
    return f;
}

class FactoryDc : public testing::TestWithParam<int>
{
};

TEST_P (FactoryDc, SteadyDcBelowMinus60AndNoQuarterSecondMeanAboveMinus30)
{
    const auto& bank = VindraProcessor::bank();
    ASSERT_EQ (bank.size(), 297u);
    VindraProcessor processor;
    double worst = 0.0;
    for (int program = GetParam(); program < (int) bank.size(); program += shards)
    {
        SCOPED_TRACE (std::to_string (program) + " " + bank[(size_t) program].name.toStdString());
        const auto f = measureDc (renderChord (processor, program));
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch == 0 ? "left" : "right");
            EXPECT_LT (dbfs (f.steady[ch]), -60.0);
            EXPECT_LT (dbfs (f.runningMean[ch]), -30.0); // a short low swing as a note with an offset starts or ends
            worst = std::max (worst, f.runningMean[ch]);
        }
    }
    RecordProperty ("worstRunningMeanDb", std::to_string (dbfs (worst)));
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryDc, testing::Range (0, shards));

/** Energy in third-octave bands from 20 Hz to 20 kHz, in dB, of 2^17 samples of the hold (Hann window). */
std::vector<double> thirdOctaveBandsDb (const std::vector<float>& x)
{
    constexpr int order = 17, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    const size_t from = (size_t) rate; // past the attack
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = x[from + (size_t) i] * (0.5f - 0.5f * std::cos (6.2831853f * (float) i / (float) size));
    fft.performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> bands;
    for (double lo = 20.0; lo < 20000.0; lo *= std::pow (2.0, 1.0 / 3.0))
    {
        const double hi = lo * std::pow (2.0, 1.0 / 3.0);
        double e = 1e-30;
        for (int b = (int) std::ceil (lo * size / rate); b < (int) std::ceil (hi * size / rate); ++b)
            e += (double) data[(size_t) b] * data[(size_t) b];
        bands.push_back (10.0 * std::log10 (e));
    }
    return bands;
}

TEST (FactorySpectrum, AProgramWithoutDcSourcesSoundsTheSameFromTwentyHertzUp)
{
    // The blocker with its corner at 0 Hz passes everything: the engine as it was without it.
    constexpr int program = 66; // a SYRA bass with the fold drive and no bend: its steady DC was below -90 dBFS
    VindraProcessor processor;
    const auto blocked = renderChord (processor, program);
    const auto open = renderChord (processor, program, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto a = thirdOctaveBandsDb (blocked.ch[ch]), b = thirdOctaveBandsDb (open.ch[ch]);
        const double strongest = *std::max_element (b.begin(), b.end());
        for (size_t k = 0; k < a.size(); ++k)
        {
            SCOPED_TRACE (20.0 * std::pow (2.0, (double) k / 3.0));
            if (b[k] > strongest - 60.0)
            {
                EXPECT_NEAR (a[k], b[k], 0.1);
            }
        }
    }
}
} // namespace
