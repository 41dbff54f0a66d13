#include "TableBank.h"

#include "WaveRecipes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vn
{
namespace
{
// UTF-8 names, the same texts as the table choice of the parameters.
const char* const tableNames[TableBank::numTables] = {
    "VINDRA", "S\xc3\x85GBLAD", "PULS", "SINUSVIK", "FORMANT", "ORGEL", "SKRAMMEL", "SYNK",
    "FM 2", "FM 3", "VASS", "GLAS", "BRUSKAM", "TRAPPA", "SPEKTRUM", "R\xc3\x96ST",
    "ST\xc3\x85L", "OKTAV", "V\xc3\x85GVIK", "HALVSINUS", "KAOS", "TRIANGELPULS", "SYRA", "MOLN"
};

constexpr int spectrumSize = 2048;                        // forward transform size, one cycle
constexpr int samplesPerTable = TableBank::numFrames * TableBank::frameSize;
constexpr float levelZeroPeak = 0.9f;

uint32_t tableSeed (int table) noexcept
{
    return lowbias32 (lowbias32 ((uint32_t) table + 1u) ^ 0xA511E9B3u) | 1u;
}

/** Transforms and scratch buffers, made once per bank build. */
struct Builder
{
    juce::dsp::FFT forward { 11 };
    std::vector<juce::dsp::FFT> inverse;
    std::vector<float> time = std::vector<float> (recipeCycleLength);
    std::vector<float> spectrum = std::vector<float> (2 * spectrumSize);   // interleaved re, im
    std::vector<float> level = std::vector<float> (2 * spectrumSize);
    std::unique_ptr<Harmonics> harmonics = std::make_unique<Harmonics>();

    Builder()
    {
        inverse.reserve (TableBank::numLevels);
        for (int k = 0; k < TableBank::numLevels; ++k)
            inverse.emplace_back (juce::roundToInt (std::log2 (TableBank::levelLength (k))));
    }

    /** Fills `spectrum` with bins 1..512 of frame x of the table. */
    void buildSpectrum (int table, float x, qs::Rng& rng)
    {
        std::fill (time.begin(), time.end(), 0.0f);
        std::fill (spectrum.begin(), spectrum.end(), 0.0f);
        std::fill (std::begin (harmonics->amp), std::end (harmonics->amp), 0.0f);
        std::fill (std::begin (harmonics->phase), std::end (harmonics->phase), 0.0f);

        genFrame (table, x, time.data(), *harmonics, rng);

        if (isTimeDomainTable (table))
        {
            std::copy (time.begin(), time.end(), spectrum.begin());
            forward.performRealOnlyForwardTransform (spectrum.data());
            return;
        }

        // amp * sin (phi + 2 pi h t) is the bin pair of amp/2 * e^(i (phi - pi/2)), unscaled by 2048.
        for (int h = 1; h <= Harmonics::maxHarmonic; ++h)
        {
            const float magnitude = (float) spectrumSize * harmonics->amp[h] * 0.5f;
            const float angle = harmonics->phase[h] - 1.5707964f;
            spectrum[(size_t) (2 * h)] = magnitude * std::cos (angle);
            spectrum[(size_t) (2 * h + 1)] = magnitude * std::sin (angle);
        }
    }

    /** Writes the band-limited cycle of level k from `spectrum` to out (levelLength (k) samples). */
    void renderLevel (int k, float* out)
    {
        const int n = TableBank::levelLength (k);
        const int highest = TableBank::highestHarmonic (k);

        std::fill (level.begin(), level.begin() + 2 * n, 0.0f);
        std::copy (spectrum.begin() + 2, spectrum.begin() + 2 * (highest + 1), level.begin() + 2);
        inverse[(size_t) k].performRealOnlyInverseTransform (level.data());

        // The inverse divides by n; the spectrum carries the forward transform's factor of 2048.
        const float scale = (float) n * (1.0f / (float) spectrumSize);
        for (int i = 0; i < n; ++i)
            out[i] = level[(size_t) i] * scale;
    }
};

void normaliseFrame (float* frame)
{
    float peak = 0.0f;
    for (int i = 0; i < TableBank::levelLength (0); ++i)
        peak = std::max (peak, std::abs (frame[i]));

    const float gain = levelZeroPeak / std::max (0.000001f, peak);
    for (int i = 0; i < TableBank::frameSize; ++i)
        frame[i] *= gain;
}
} // namespace

TableBank::TableBank()
{
    Builder builder;

    for (int t = 0; t < numTables; ++t)
    {
        auto& table = tables[t];
        table.name = tableNames[t];
        table.data.assign ((size_t) samplesPerTable, 0.0f);

        qs::Rng rng { tableSeed (t) };   // runs on through all frames of the table
        int write = 0;

        for (int f = 0; f < numFrames; ++f)
        {
            builder.buildSpectrum (t, (float) f / 63.0f, rng);

            for (int k = 0; k < numLevels; ++k)
            {
                table.offset[f][k] = write;
                builder.renderLevel (k, table.data.data() + write);
                write += levelLength (k);
            }
        }

        for (int f = 0; f < numFrames; ++f)
            normaliseFrame (table.data.data() + table.offset[f][0]);
    }
}

std::shared_ptr<const TableBank> TableBank::get()
{
    static std::mutex m;
    static std::weak_ptr<const TableBank> cached;

    const std::lock_guard<std::mutex> lock (m);
    auto bank = cached.lock();
    if (bank == nullptr)
    {
        bank = std::make_shared<const TableBank>();
        cached = bank;
    }
    return bank;
}
} // namespace vn
