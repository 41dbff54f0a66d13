#pragma once

// Measuring rendered audio: finiteness, pitch by zero crossings, level, one tone's amplitude and
// phase, and windowed spectra.

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

namespace analysis
{
inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

inline double peak (const std::vector<float>& x)
{
    double p = 0.0;
    for (float v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}

inline double rms (const std::vector<float>& x)
{
    double e = 0.0;
    for (float v : x)
        e += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (e / (double) x.size());
}

/** Frequency from the rising zero crossings (linearly interpolated) of a clean periodic signal. */
inline double zeroCrossingHz (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    return count < 2 ? 0.0 : (count - 1) * rate / (last - first);
}

/** The component at hz of x[from, from + n), as a complex amplitude (a sine of amplitude A reads
    A); exact when the stretch holds a whole number of the tone's cycles. */
inline std::complex<double> toneAt (const std::vector<float>& x, size_t from, size_t n, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t i = from; i < from + n; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * M_PI * hz * (double) i / rate);
    return sum * (2.0 / (double) n);
}

inline double besselJ0 (double x)
{
    double sum = 0.0, term = 1.0;
    for (int k = 0; k < 60; ++k)
    {
        sum += term;
        term *= -(x * x / 4.0) / ((k + 1.0) * (k + 1.0));
    }
    return sum;
}

/** In-place radix-2 transform in double (size a power of two). Plain on purpose: the host tests
    load the plug-in as a host without the framework does, and juce::dsp::FFT would compile four
    framework modules into them for a transform that works in float. */
inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double ang = -2.0 * M_PI / (double) len;
        const std::complex<double> wl (std::cos (ang), std::sin (ang));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t j = 0; j < len / 2; ++j)
            {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

/** Magnitude spectra of the last power-of-two stretch of a signal, scaled so that a sine of
    amplitude A reads A: a flat-top window for levels, Blackman-Harris for what leaks where. */
class Spectrum
{
public:
    Spectrum (const std::vector<float>& x, double sampleRate) : rate (sampleRate)
    {
        size_t n = 1;
        while (n * 2 <= x.size())
            n *= 2;
        size = n;
        const size_t start = x.size() - n;
        flat = magnitudes (x, start, { 0.21557895, -0.41663158, 0.277263158, -0.083578947, 0.006947368 });
        sharp = magnitudes (x, start, { 0.35875, -0.48829, 0.14128, -0.01168 });
    }

    double binHz() const { return rate / (double) size; }

    /** Level of the component at hz (largest flat-top value within a bin of it). */
    double at (double hz) const
    {
        const long centre = std::lround (hz / binHz());
        double m = 0.0;
        for (long b = centre - 1; b <= centre + 1; ++b)
            if (b > 0 && b < (long) flat.size())
                m = std::max (m, flat[(size_t) b]);
        return m;
    }

    /** Frequency of the strongest component within +-width Hz of hz (parabolic on log magnitude). */
    double peakNear (double hz, double width) const
    {
        const long lo = std::max (1L, (long) ((hz - width) / binHz())), hi = std::min ((long) sharp.size() - 2, (long) ((hz + width) / binHz()));
        long best = lo;
        for (long b = lo; b <= hi; ++b)
            if (sharp[(size_t) b] > sharp[(size_t) best])
                best = b;
        const double a = std::log (sharp[(size_t) best - 1] + 1e-30), c = std::log (sharp[(size_t) best] + 1e-30),
                     d = std::log (sharp[(size_t) best + 1] + 1e-30);
        const double denom = a - 2.0 * c + d;
        const double offset = denom != 0.0 ? 0.5 * (a - d) / denom : 0.0;
        return ((double) best + offset) * binHz();
    }

    /** Strongest component that is not within halfWidth Hz of any listed frequency, above minHz. */
    double strongestOutside (const std::vector<double>& keep, double halfWidth, double minHz = 0.0,
                             double maxHz = 1e9, double* whereHz = nullptr) const
    {
        double m = 0.0;
        for (size_t b = 1; b < sharp.size(); ++b)
        {
            const double f = (double) b * binHz();
            if (f < minHz || f > maxHz)
                continue;
            bool kept = false;
            for (double k : keep)
                kept = kept || std::abs (f - k) <= halfWidth;
            if (! kept && sharp[b] > m)
            {
                m = sharp[b];
                if (whereHz != nullptr)
                    *whereHz = f;
            }
        }
        return m;
    }

    double bandEnergy (double loHz, double hiHz) const
    {
        double e = 0.0;
        for (size_t b = 1; b < sharp.size(); ++b)
        {
            const double f = (double) b * binHz();
            if (f >= loHz && f < hiHz)
                e += sharp[b] * sharp[b];
        }
        return e;
    }

private:
    std::vector<double> magnitudes (const std::vector<float>& x, size_t start, std::initializer_list<double> coefs) const
    {
        std::vector<std::complex<double>> a (size);
        double gain = 0.0;
        for (size_t i = 0; i < size; ++i)
        {
            double w = 0.0, k = 0.0;
            for (double c : coefs)
            {
                w += c * std::cos (2.0 * M_PI * k * (double) i / (double) size);
                k += 1.0;
            }
            gain += w;
            a[i] = (double) x[start + i] * w;
        }
        fft (a);
        std::vector<double> m (size / 2);
        for (size_t b = 0; b < size / 2; ++b)
            m[b] = 2.0 * std::abs (a[b]) / gain;
        return m;
    }

    double rate;
    size_t size = 0;
    std::vector<double> flat, sharp;
};
} // namespace analysis
