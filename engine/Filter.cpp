/*
 * Implements a stereo multi-mode voice filter. set() clamps cutoff and resonance and turns them
 * into per-type coefficients (SVF sections, ladder g/k, or comb delay/feedback), resetting states
 * when the type changes. tick() and process() run one sample or a block through the kernel that
 * filterSteps::forKernel picks for the type. When it picks none and the type is comb, the comb
 * runs here through combStep. combWritten counts what each comb ring received, so reset() zeroes
 * only that part. processFilterPair() chains two filters or runs them side by side on 64-sample
 * stack copies.
 */
#include "Filter.h"
#include "DspMath.h"
#include "FilterSteps.h"
#include "Vowels.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
using dsp::pi;

/** Damped feedback comb on a power-of-two ring: read behind the write position with linear
    interpolation (indices wrap through the mask, negative ones as two's complement), then write. */
inline float combStep (float* buf, uint32_t mask, uint32_t& write, float& damp, float delay, float feedback, float x) noexcept
{
    // Worked case: write 3, delay 5.5 gives rp = -2.5, truncated to -2, floored to -3, fr = 0.5.
    // The indices -3 and -2 wrap through the mask to the ring's end.
    const float rp = (float) write - delay;
    auto i = (int32_t) rp;                  // truncation ...
    i -= (rp < (float) i) ? 1 : 0;          // ... corrected to floor for negative positions
    const float fr = rp - (float) i;
    const float a = buf[(uint32_t) i & mask];
    const float b = buf[(uint32_t) (i + 1) & mask];
    const float d = a + (b - a) * fr;
    // One-pole smoothing of the delayed sample before it is fed back, which dulls the repeats.
    damp += (d - damp) * 0.6f;
    // The write comes after the read, so with a delay of at least 2 both taps read older samples.
    buf[write] = damp * feedback + x;
    write = (write + 1) & mask;
    return (d + x) * 0.6f;
}

/** Zeroes the count samples written last (those just behind the write position). */
void clearWritten (Ring& ring, uint32_t& written) noexcept
{
    const auto size = (uint32_t) ring.buf.size();
    // Worked wrap: size 8, write 2, count 5 gives start 5 and first 3, so slots 5..7 are zeroed
    // and then 0..1.
    const uint32_t count = std::min (written, size);
    written = 0;
    if (count == 0)
        return;

    const uint32_t start = (ring.write - count) & ring.mask;
    const uint32_t first = std::min (count, size - start);
    std::fill_n (ring.buf.data() + start, first, 0.0f);
    std::fill_n (ring.buf.data(), count - first, 0.0f);
}

inline uint32_t addWritten (uint32_t written, int n, const Ring& ring) noexcept
{
    // Saturates at the ring size, since a ring cannot hold more than that many written samples.
    return std::min (written + (uint32_t) n, (uint32_t) ring.buf.size());
}

/** Both channels of one kernel type (FilterSteps.h) over n samples, side by side (two
    independent recursions the core can overlap), states kept in locals for the whole block. */
template <typename Kernel>
void runChannels (Filter& f, float* left, float* right, int n) noexcept
{
    Kernel l {}, r {};
    // Lane 0 of the kernel carries the filter's left channel, and r carries the right.
    l.load (0, f, 0);
    r.load (0, f, 1);
    for (int i = 0; i < n; ++i)
    {
        left[i] = l.step (left[i]);
        right[i] = r.step (right[i]);
    }
    l.store (0, f, 0);
    r.store (0, f, 1);
}
} // namespace

void Filter::prepare (float rate)
{
    sampleRate = rate;
    // One period at 20 Hz plus a margin: 48 kHz gives 2411 samples.
    const int length = (int) (rate / 20.0f) + 11;
    for (int c = 0; c < 2; ++c)
    {
        comb[c].prepare (length);
        combWritten[c] = 0;
    }
    reset();
}

void Filter::reset() noexcept
{
    for (auto& s : svf)
        s.clear();
    for (int c = 0; c < 2; ++c)
    {
        clearWritten (comb[c], combWritten[c]);
        combDamp[c] = 0.0f;
        for (auto& s : ladder[c])
            s = 0.0f;
    }
}

void Filter::set (FilterType newType, float cutoff, float res) noexcept
{
    // Resetting only on a type change lets coefficients change every sub-block without clicks from
    // cleared states.
    if (newType != type)
    {
        type = newType;
        reset();
    }

    const float rate = sampleRate;
    // At 48 kHz the cutoff is held between 20 Hz and 21.6 kHz.
    cutoff = cutoff < 20.0f ? 20.0f : std::fmin (cutoff, 0.45f * rate);
    res = std::fmin (std::fmax (res, 0.0f), 1.0f);

    switch (type)
    {
        case FilterType::lowPass12:
        case FilterType::bandPass:
        case FilterType::highPass:
        case FilterType::notch:
        {
            // Q grows with the square of res, from 0.5 at res 0 to 18.5 at res 1.
            const float q = res * res * 18.0f + 0.5f;
            svf[0].set (cutoff, q, rate);
            svf[1].set (cutoff, q, rate);
            break;
        }
        case FilterType::lowPass24:
        {
            // The first section keeps a fixed Q of 0.54, and only the second resonates (0.54 to
            // 12.54).
            const float q = res * res * 12.0f + 0.54f;
            svf[0].set (cutoff, 0.54f, rate);
            svf[1].set (cutoff, 0.54f, rate);
            svf[2].set (cutoff, q, rate);
            svf[3].set (cutoff, q, rate);
            break;
        }
        case FilterType::ladder:
        {
            // Prewarped gain: a cutoff of a quarter of the rate gives t = 1 and g = 0.5; k runs 0
            // to 4.1.
            const float t = std::tan (pi * cutoff / rate);
            ladderG = t / (1.0f + t);
            ladderK = 4.1f * res;
            break;
        }
        case FilterType::comb:
        {
            // Keeps both interpolation taps at least two samples behind the write position
            // and inside the ring.
            const float d = rate / cutoff;
            // The delay is one period of the cutoff, for example 48000 / 100 = 480 samples.
            combDelay = d < 2.0f ? 2.0f : std::fmin (d, (float) comb[0].mask - 4.0f);
            // Feedback runs from 0.2 at res 0 to 0.97 at res 1.
            combFeedback = 0.77f * res + 0.2f;
            break;
        }
        case FilterType::formant:
        {
            // x is 0 at 20 Hz and grows with the log of the cutoff. Outside 0..1 it takes the
            // first or last vowel row as is.
            const float x = std::log2 (cutoff / 20.0f) / 9.965784f;
            float f[3];
            if (x < 0.0f || x > 1.0f)
            {
                const int v = x < 0.0f ? 0 : 4;
                for (int j = 0; j < 3; ++j)
                    f[j] = vowelFormants[v][j];
            }
            else
            {
                // For example, x = 0.6 gives p = 2.4, so i = 2 and r = 0.4, between rows 2 and 3.
                // Capping i at 3 keeps row i + 1 in the table at x = 1, where r = 1 gives row 4
                // exactly.
                const float p = 4.0f * x;
                int i = (int) p;
                if (i > 2)
                    i = 3;
                const float r = p - (float) i;
                for (int j = 0; j < 3; ++j)
                    f[j] = vowelFormants[i][j] + (vowelFormants[i + 1][j] - vowelFormants[i][j]) * r;
            }
            // Formant Q runs from 4 to 20 with res.
            const float q = res * 16.0f + 4.0f;
            for (int j = 0; j < 3; ++j)
            {
                svf[4 + j].set (f[j], q, rate);
                svf[7 + j].set (f[j], q, rate);
            }
            break;
        }
        case FilterType::off:
            break;
    }
}

float Filter::tick (int channel, float x) noexcept
{
    // Any channel other than 0 is treated as the right.
    const int c = channel != 0 ? 1 : 0;
    float y = x; // "AV", or a type outside the list, passes the signal
    const bool stepped = filterSteps::forKernel<float> (type, [&] (auto kernel)
    {
        typename decltype (kernel)::type k {};
        k.load (0, *this, c);
        y = k.step (x);
        k.store (0, *this, c);
    });
    // The comb handles a single sample through the same step as process(), so both paths agree.
    if (! stepped && type == FilterType::comb)
    {
        auto& ring = comb[c];
        y = combStep (ring.buf.data(), ring.mask, ring.write, combDamp[c], combDelay, combFeedback, x);
        combWritten[c] = addWritten (combWritten[c], 1, ring);
    }
    return y;
}

void Filter::process (float* left, float* right, int n) noexcept
{
    // Returns before any state or comb count changes.
    if (n <= 0)
        return;

    const bool stepped = filterSteps::forKernel<float> (type, [&] (auto kernel)
    {
        runChannels<typename decltype (kernel)::type> (*this, left, right, n);
    });
    // A type with neither a kernel nor the comb path leaves the samples as they are.
    if (stepped || type != FilterType::comb)
        return;

    float* io[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& ring = comb[c];
        float* buf = ring.buf.data();
        const uint32_t mask = ring.mask;
        // The write position and damping state are kept in locals for the loop and stored back
        // after it.
        uint32_t write = ring.write;
        float damp = combDamp[c];
        const float delay = combDelay, feedback = combFeedback;
        float* x = io[c];
        for (int i = 0; i < n; ++i)
            x[i] = combStep (buf, mask, write, damp, delay, feedback, x[i]);
        ring.write = write;
        combDamp[c] = damp;
        combWritten[c] = addWritten (combWritten[c], n, ring);
    }
}

void processFilterPair (Filter& f1, Filter& f2, FilterRouting routing, float* left, float* right, int n) noexcept
{
    // In series, filter 2 hears filter 1's output.
    if (routing == FilterRouting::series)
    {
        f1.process (left, right, n);
        f2.process (left, right, n);
        return;
    }

    // Parallel: both filters hear the dry signal; a small stack copy feeds filter 2.
    constexpr int chunk = 64;
    float l2[chunk], r2[chunk];
    // Each filter keeps its state across chunks, so splitting into 64-sample pieces gives the same
    // result as one long block.
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        float* l = left + start;
        float* r = right + start;
        std::copy_n (l, m, l2);
        std::copy_n (r, m, r2);
        f1.process (l, r, m);
        f2.process (l2, r2, m);
        for (int i = 0; i < m; ++i)
        {
            l[i] = filterSteps::parallelMix (l[i], l2[i]);
            r[i] = filterSteps::parallelMix (r[i], r2[i]);
        }
    }
}
} // namespace vn
