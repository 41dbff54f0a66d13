#include "TableBank.h"

#include "WaveRecipes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
    #include <sys/mman.h>
    #include <unistd.h>
#endif

namespace vn
{
namespace
{
constexpr int spectrumSize = 2048;                        // forward transform size, one cycle
constexpr int samplesPerTable = TableBank::numFrames * TableBank::frameSize;
constexpr float levelZeroPeak = 0.9f;

uint32_t tableSeed (int table) noexcept
{
    return lowbias32 (lowbias32 ((uint32_t) table + 1u) ^ 0xA511E9B3u) | 1u;
}

using Complex = std::complex<float>;

/** A real transform of size n done by the framework's complex FFT of size n / 2 on the even and odd
    samples packed as one complex signal: about twice as fast as its real-only calls, same result. */
struct RealTransform
{
    explicit RealTransform (int size)
        : half (size / 2), fft (juce::roundToInt (std::log2 (size)) - 1),
          twiddle ((size_t) half), packed ((size_t) half), result ((size_t) half)
    {
        for (int m = 0; m < half; ++m)
        {
            const double angle = 2.0 * juce::MathConstants<double>::pi * m / size;
            twiddle[(size_t) m] = { (float) std::cos (angle), (float) std::sin (angle) };
        }
    }

    /** bins[1..n/2 - 1] of the unscaled forward transform of n real samples; bins[0] is not set. */
    void forward (const float* samples, Complex* bins)
    {
        for (int m = 0; m < half; ++m)
            packed[(size_t) m] = { samples[2 * m], samples[2 * m + 1] };
        fft.perform (packed.data(), result.data(), false);

        for (int k = 1; k < half; ++k)
        {
            const auto z = result[(size_t) k], mirror = std::conj (result[(size_t) (half - k)]);
            const auto even = (z + mirror) * 0.5f;
            const auto odd = (z - mirror) * Complex (0.0f, -0.5f);
            bins[k] = even + std::conj (twiddle[(size_t) k]) * odd;
        }
    }

    /** The n real samples of the unscaled inverse transform of bins[0..n/2] (and their mirror), times scale. */
    void inverse (const Complex* bins, float* samples, float scale)
    {
        for (int m = 0; m < half; ++m)
        {
            const auto x = bins[m], mirror = std::conj (bins[half - m]);
            packed[(size_t) m] = (x + mirror) + Complex (0.0f, 1.0f) * ((x - mirror) * twiddle[(size_t) m]);
        }
        fft.perform (packed.data(), result.data(), true);

        // The framework's inverse divides by n / 2.
        const float gain = scale * (float) half;
        for (int m = 0; m < half; ++m)
        {
            samples[2 * m] = result[(size_t) m].real() * gain;
            samples[2 * m + 1] = result[(size_t) m].imag() * gain;
        }
    }

    int half;
    juce::dsp::FFT fft;
    std::vector<Complex> twiddle, packed, result;
};

/** Transforms and scratch buffers, made once per bank build. */
struct Builder
{
    RealTransform forward { spectrumSize };
    std::vector<RealTransform> inverse;
    std::vector<float> time = std::vector<float> (recipeCycleLength);
    std::vector<Complex> spectrum = std::vector<Complex> (spectrumSize / 2 + 1);   // bins 0..1024
    std::vector<Complex> levelBins = std::vector<Complex> (spectrumSize / 2 + 1);
    std::unique_ptr<Harmonics> harmonics = std::make_unique<Harmonics>();

    Builder()
    {
        inverse.reserve (TableBank::numLevels);
        for (int k = 0; k < TableBank::numLevels; ++k)
            inverse.emplace_back (TableBank::levelLength (k));
    }

    /** Fills `spectrum` with bins 1..512 of frame x of the table, scaled as a forward transform of 2048. */
    void buildSpectrum (int table, float x, qs::Rng& rng)
    {
        std::fill (time.begin(), time.end(), 0.0f);
        std::fill (spectrum.begin(), spectrum.end(), Complex());
        std::fill (std::begin (harmonics->amp), std::end (harmonics->amp), 0.0f);
        std::fill (std::begin (harmonics->phase), std::end (harmonics->phase), 0.0f);

        genFrame (table, x, time.data(), *harmonics, rng);

        if (isTimeDomainTable (table))
        {
            forward.forward (time.data(), spectrum.data());
            return;
        }

        // amp * sin (2 pi h t + phi) is the bin pair of amp / 2 * e^(i (phi - pi / 2)), times 2048.
        for (int h = 1; h <= Harmonics::maxHarmonic; ++h)
        {
            const float magnitude = (float) spectrumSize * harmonics->amp[h] * 0.5f;
            const float angle = harmonics->phase[h] - 1.5707964f;
            spectrum[(size_t) h] = { magnitude * std::cos (angle), magnitude * std::sin (angle) };
        }
    }

    /** Writes the cycle of level k, harmonics 1 to 512 >> k of `spectrum`, to out (levelLength (k) samples). */
    void renderLevel (int k, float* out)
    {
        const int n = TableBank::levelLength (k);
        const int highest = TableBank::highestHarmonic (k);   // always below n / 2

        std::fill (levelBins.begin(), levelBins.begin() + n / 2 + 1, Complex());
        std::copy (spectrum.begin() + 1, spectrum.begin() + highest + 1, levelBins.begin() + 1);

        // Undo the forward transform's factor of 2048, whatever the level's length.
        inverse[(size_t) k].inverse (levelBins.data(), out, 1.0f / (float) spectrumSize);
    }
};

/** Maps the pages of a new buffer in one call rather than one fault per page at its first
    touch (about 270 faults per table; in a virtual machine each is costly). Best effort: a
    kernel without the call leaves the pages to be faulted in as before. */
void prefault (void* data, size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = ((uintptr_t) data + page - 1) & ~(page - 1);
    const auto end = ((uintptr_t) data + bytes) & ~(page - 1);
    if (end > begin)
        madvise ((void*) begin, end - begin, MADV_POPULATE_WRITE);
#else
    (void) data;
    (void) bytes;
#endif
}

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

void TableBank::buildTable (int t)
{
    Builder builder;
    auto& table = tables[t];
    table.name = wavetableChoices[t].text;
    table.data.reserve ((size_t) samplesPerTable);
    prefault (table.data.data(), sizeof (float) * (size_t) samplesPerTable);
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

TableBank::TableBank()
{
    // Every table has its own seed and its own scratch, so the tables can be built side by side
    // (the same result in any order); the first instance waits for the slowest thread.
    std::atomic<int> next { 0 };
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&]
    {
        try
        {
            for (int t = next++; t < numTables; t = next++)
                buildTable (t);
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> lock (failureLock);
            failure = std::current_exception();
            next = numTables;
        }
    };

    const int helpers = std::clamp ((int) std::thread::hardware_concurrency(), 1, 8) - 1;
    std::vector<std::thread> threads;
    try
    {
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back (work);
    }
    catch (const std::system_error&) // no thread to spare: this one builds the rest
    {
    }
    work();
    for (auto& thread : threads)
        thread.join();
    if (failure != nullptr)
        std::rethrow_exception (failure);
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
