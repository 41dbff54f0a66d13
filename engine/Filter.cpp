#include "Filter.h"
#include "DspMath.h"
#include "Vowels.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
using dsp::pi;


/** Four one-pole stages behind a saturated feedback sum; s holds the channel's stage states. */
inline float ladderStep (float* s, float g, float k, float gain, float x) noexcept
{
    float in = saturate (x - k * s[3]);
    for (int j = 0; j < 4; ++j)
    {
        const float v = g * (in - s[j]);
        const float y = s[j] + v;
        s[j] = y + v;
        in = y;
    }
    return in * gain;
}

/** Damped feedback comb on a power-of-two ring: read behind the write position with linear
    interpolation (indices wrap through the mask, negative ones as two's complement), then write. */
inline float combStep (float* buf, uint32_t mask, uint32_t& write, float& damp, float delay, float feedback, float x) noexcept
{
    const float rp = (float) write - delay;
    auto i = (int32_t) rp;                  // truncation ...
    i -= (rp < (float) i) ? 1 : 0;          // ... corrected to floor for negative positions
    const float fr = rp - (float) i;
    const float a = buf[(uint32_t) i & mask];
    const float b = buf[(uint32_t) (i + 1) & mask];
    const float d = a + (b - a) * fr;
    damp += (d - damp) * 0.6f;
    buf[write] = damp * feedback + x;
    write = (write + 1) & mask;
    return (d + x) * 0.6f;
}

/** Zeroes the count samples written last (those just behind the write position). */
void clearWritten (Ring& ring, uint32_t& written) noexcept
{
    const auto size = (uint32_t) ring.buf.size();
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
    return std::min (written + (uint32_t) n, (uint32_t) ring.buf.size());
}

float ladderGain (float k) noexcept { return 1.0f + 0.35f * k; }

// Block loops for the state-variable types: both channels side by side (two independent
// recursions the core can overlap), states kept in locals for the whole block.
template <typename Pick>
void runSvf (qs::Svf& sl, qs::Svf& sr, float* left, float* right, int n, Pick pick) noexcept
{
    qs::Svf a = sl, b = sr;
    for (int i = 0; i < n; ++i)
    {
        left[i] = pick (a.tick (left[i]));
        right[i] = pick (b.tick (right[i]));
    }
    sl = a;
    sr = b;
}

inline float formant (qs::Svf* f, float x) noexcept
{
    const float b1 = f[0].tick (x).bp;
    const float b2 = f[1].tick (x).bp;
    const float b3 = f[2].tick (x).bp;
    return (b1 + 0.7f * b2 + 0.45f * b3) * 1.6f;
}
} // namespace

void Filter::prepare (float rate)
{
    sampleRate = rate;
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
    if (newType != type)
    {
        type = newType;
        reset();
    }

    const float rate = sampleRate;
    cutoff = cutoff < 20.0f ? 20.0f : std::fmin (cutoff, 0.45f * rate);
    res = std::fmin (std::fmax (res, 0.0f), 1.0f);

    switch (type)
    {
        case FilterType::lowPass12:
        case FilterType::bandPass:
        case FilterType::highPass:
        case FilterType::notch:
        {
            const float q = res * res * 18.0f + 0.5f;
            svf[0].set (cutoff, q, rate);
            svf[1].set (cutoff, q, rate);
            break;
        }
        case FilterType::lowPass24:
        {
            const float q = res * res * 12.0f + 0.54f;
            svf[0].set (cutoff, 0.54f, rate);
            svf[1].set (cutoff, 0.54f, rate);
            svf[2].set (cutoff, q, rate);
            svf[3].set (cutoff, q, rate);
            break;
        }
        case FilterType::ladder:
        {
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
            combDelay = d < 2.0f ? 2.0f : std::fmin (d, (float) comb[0].mask - 4.0f);
            combFeedback = 0.77f * res + 0.2f;
            break;
        }
        case FilterType::formant:
        {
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
                const float p = 4.0f * x;
                int i = (int) p;
                if (i > 2)
                    i = 3;
                const float r = p - (float) i;
                for (int j = 0; j < 3; ++j)
                    f[j] = vowelFormants[i][j] + (vowelFormants[i + 1][j] - vowelFormants[i][j]) * r;
            }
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
    const int c = channel != 0 ? 1 : 0;
    switch (type)
    {
        case FilterType::off: return x;
        case FilterType::lowPass12: return svf[c].tick (x).lp;
        case FilterType::lowPass24: return svf[2 + c].tick (svf[c].tick (x).lp).lp;
        case FilterType::bandPass: return svf[c].tick (x).bp * 1.4f;
        case FilterType::highPass: return svf[c].tick (x).hp;
        case FilterType::notch: { const auto o = svf[c].tick (x); return o.lp + o.hp; }
        case FilterType::ladder: return ladderStep (ladder[c], ladderG, ladderK, ladderGain (ladderK), x);
        case FilterType::comb:
        {
            auto& ring = comb[c];
            const float y = combStep (ring.buf.data(), ring.mask, ring.write, combDamp[c], combDelay, combFeedback, x);
            combWritten[c] = addWritten (combWritten[c], 1, ring);
            return y;
        }
        case FilterType::formant: return formant (svf + 4 + 3 * c, x);
    }
    return x; // a type outside the list passes the signal
}

void Filter::process (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;

    switch (type)
    {
        case FilterType::off: break;
        case FilterType::lowPass12: runSvf (svf[0], svf[1], left, right, n, [] (qs::Svf::Out o) { return o.lp; }); break;
        case FilterType::bandPass: runSvf (svf[0], svf[1], left, right, n, [] (qs::Svf::Out o) { return o.bp * 1.4f; }); break;
        case FilterType::highPass: runSvf (svf[0], svf[1], left, right, n, [] (qs::Svf::Out o) { return o.hp; }); break;
        case FilterType::notch: runSvf (svf[0], svf[1], left, right, n, [] (qs::Svf::Out o) { return o.lp + o.hp; }); break;
        case FilterType::lowPass24:
        {
            qs::Svf a = svf[0], b = svf[1], c = svf[2], d = svf[3];
            for (int i = 0; i < n; ++i)
            {
                left[i] = c.tick (a.tick (left[i]).lp).lp;
                right[i] = d.tick (b.tick (right[i]).lp).lp;
            }
            svf[0] = a; svf[1] = b; svf[2] = c; svf[3] = d;
            break;
        }
        case FilterType::ladder:
        {
            float sl[4], sr[4];
            std::copy_n (ladder[0], 4, sl);
            std::copy_n (ladder[1], 4, sr);
            const float g = ladderG, k = ladderK, gain = ladderGain (ladderK);
            for (int i = 0; i < n; ++i)
            {
                left[i] = ladderStep (sl, g, k, gain, left[i]);
                right[i] = ladderStep (sr, g, k, gain, right[i]);
            }
            std::copy_n (sl, 4, ladder[0]);
            std::copy_n (sr, 4, ladder[1]);
            break;
        }
        case FilterType::comb:
        {
            float* io[2] = { left, right };
            for (int c = 0; c < 2; ++c)
            {
                auto& ring = comb[c];
                float* buf = ring.buf.data();
                const uint32_t mask = ring.mask;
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
            break;
        }
        case FilterType::formant:
        {
            qs::Svf fl[3] = { svf[4], svf[5], svf[6] };
            qs::Svf fr[3] = { svf[7], svf[8], svf[9] };
            for (int i = 0; i < n; ++i)
            {
                left[i] = formant (fl, left[i]);
                right[i] = formant (fr, right[i]);
            }
            std::copy_n (fl, 3, svf + 4);
            std::copy_n (fr, 3, svf + 7);
            break;
        }
    }
}

void processFilterPair (Filter& f1, Filter& f2, FilterRouting routing, float* left, float* right, int n) noexcept
{
    if (routing == FilterRouting::series)
    {
        f1.process (left, right, n);
        f2.process (left, right, n);
        return;
    }

    // Parallel: both filters hear the dry signal; a small stack copy feeds filter 2.
    constexpr int chunk = 64;
    float l2[chunk], r2[chunk];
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
            l[i] = (l[i] + l2[i]) * 0.5f;
            r[i] = (r[i] + r2[i]) * 0.5f;
        }
    }
}
} // namespace vn
