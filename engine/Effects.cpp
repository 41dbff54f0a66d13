#include "Effects.h"

#include "core/ParamLayout.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float silence = 0.00001f; // wet level (both channels) below which a tail counts down
constexpr float mixOn = 0.001f;
constexpr float reverbLineMs[8] = { 31.3f, 37.9f, 41.1f, 47.3f, 53.7f, 59.1f, 67.3f, 73.9f };
constexpr int subBlock = 64; // the chain works through a chunk in slices of this many samples

inline void push (Ring& r, float x) noexcept
{
    r.buf[r.write] = x;
    r.write = (r.write + 1) & r.mask;
}

// Positions are formed in float, as the line lengths are.
inline float tap (const Ring& r, float distance) noexcept { return r.readAt ((float) r.write - distance); }

float onePoleCoef (float hz, float sr) { return 1.0f - std::exp (-twoPi * std::min (hz, 0.49f * sr) / sr); }

inline float saturate (float y) noexcept
{
    if (y < -4.5f)
        return -0.7471537f;
    if (y > 4.5f)
        return 0.7471537f;
    const float y2 = y * y;
    return ((y2 + 27.0f) * y / (9.0f * y2 + 27.0f)) / 1.36f;
}
} // namespace

float FxChain::delaySamples (int dlTid, double bpm, float rate) noexcept
{
    return (float) (60.0 * delayBeats (dlTid) / bpm * (double) rate);
}

int FxChain::delayTailLength (float delayTime, float rate) noexcept
{
    // A tail of one second alone lets echoes longer than that stop inside the ring and come back
    // the next time the delay is turned up. Counting from the last audible sample, the ring has
    // played out after the delay time (plus one sample of interpolation and a short margin for the
    // feedback filters to ring down).
    const int playOut = (int) std::ceil (delayTime) + 1 + (int) (0.1f * rate);
    return std::max ((int) rate, playOut);
}

void FxChain::prepare (float rate)
{
    sampleRate = rate;
    const float sr = rate;

    const auto samples = [rate] (double seconds) { return (int) (seconds * (double) rate) + 3; };
    for (auto& r : chorusRing)
        r.prepare (samples (0.05));
    for (auto& r : delayRing)
        r.prepare (samples (4.2)); // 3 s longest delay with room to spare
    for (auto& r : reverbLine)
        r.prepare (samples (0.2));
    predelay.prepare (samples (0.1));

    for (auto& f : delayTone)
        f.clear();
    for (auto& f : delayLowCut)
        f.clear();

    releaseCoef = 1.0f - std::exp (-1.0f / (0.08f * sr));
    attackCoef = 1.0f - std::exp (-1.0f / (0.0004f * sr));
    peakDecay = std::exp (-1.0f / (0.004f * sr));
    std::fill (std::begin (limBufL), std::end (limBufL), 0.0f);
    std::fill (std::begin (limBufR), std::end (limBufR), 0.0f);
    limIndex = 0;
    holdCount = 0;
    limGain = 1.0f;
    ceiling = 0.96605086f;
    heldPeak = 0.0f;

    // Tape states keep their values across a re-prepare; only the coefficients follow the rate.
    for (int c = 0; c < 2; ++c)
    {
        tape[c * 3 + 0].coef = onePoleCoef (3000.0f, sr);
        tape[c * 3 + 1].coef = onePoleCoef (3000.0f, sr);
        tape[c * 3 + 2].coef = onePoleCoef (15000.0f, sr);
    }

    chorusPhase = 0.0f;
}

void FxChain::chorus (const Params& p, const ChunkSetup& s, float* L, float* R, int n) noexcept
{
    const float sr = sampleRate;
    const float step = 2.0f * p.ch_hast / sr;
    const float base = 0.012f * sr;
    const float depth = 0.006f * sr * p.ch_djup;
    const float mix = s.chorusMix;

    for (int i = 0; i < n; ++i)
    {
        chorusPhase += step;
        if (chorusPhase >= 1.0f)
            chorusPhase -= 1.0f;
        const float sn = std::sin (twoPi * chorusPhase);
        const float cs = std::cos (twoPi * chorusPhase);

        push (chorusRing[0], L[i]);
        push (chorusRing[1], R[i]);
        const float wetL = tap (chorusRing[0], base + sn * depth);
        const float wetR = tap (chorusRing[1], base + cs * depth);

        // At full mix this is 0.75 × (dry + delayed), never the delayed signal alone.
        L[i] = L[i] + ((wetL + L[i]) * 0.75f - L[i]) * mix;
        R[i] = R[i] + ((wetR + R[i]) * 0.75f - R[i]) * mix;
    }
}

float FxChain::tapeStage (TapePole* poles, float x) noexcept
{
    auto& e1 = poles[0];
    e1.state += (x - e1.state) * e1.coef;
    float y = ((x - e1.state) * 0.5f * 0.3f + x) * 1.75f;

    y = saturate (y);

    auto& e2 = poles[1];
    e2.state += (y - e2.state) * e2.coef;
    y = y - (y - e2.state) * 0.33f * 0.3f;

    auto& e3 = poles[2];
    e3.state += (y - e3.state) * e3.coef;
    return y + (e3.state - y) * 0.15f;
}

void FxChain::delay (const Params& p, const ChunkSetup& s, float* L, float* R, int n) noexcept
{
    const float mix = s.delayMix;
    const bool mixUp = mix > mixOn;
    const float a = p.dl_aterk;
    const bool pingPong = p.dl_pingpong;

    for (int i = 0; i < n; ++i)
    {
        if (! mixUp && delayTail <= 0)
            return; // stopped: rings and filters keep their contents until the mix rises again

        const float dL = tap (delayRing[0], s.delayTime);
        const float dR = tap (delayRing[1], s.delayTime);

        const float fbL = tapeStage (tape, delayLowCut[0].tick (delayTone[0].tick (dL).lp).hp);
        const float fbR = tapeStage (tape + 3, delayLowCut[1].tick (delayTone[1].tick (dR).lp).hp);

        if (pingPong)
        {
            push (delayRing[0], (L[i] + R[i]) * 0.5f * mix + fbR * a);
            push (delayRing[1], fbL * a);
        }
        else
        {
            push (delayRing[0], L[i] * mix + fbL * a);
            push (delayRing[1], R[i] * mix + fbR * a);
        }

        // The mix scales only what enters the lines, so echoes ring out after it is turned down.
        L[i] += dL;
        R[i] += dR;

        if (std::abs (dL) + std::abs (dR) > silence || mixUp)
            delayTail = s.delayTailReset;
        else
            --delayTail;
    }
}

void FxChain::reverb (const ChunkSetup& s, float* L, float* R, int n) noexcept
{
    const float mix = s.reverbMix;
    const bool mixUp = mix > mixOn;
    const float preTime = 0.012f * sampleRate;
    const float fb = s.reverbFeedback;
    const float dc = s.reverbDampCoef;
    const int tailReset = (int) sampleRate * 2;

    for (int i = 0; i < n; ++i)
    {
        if (! mixUp && reverbTail <= 0)
            return;

        push (predelay, (L[i] + R[i]) * 0.5f * mix);
        const float pre = tap (predelay, preTime);

        float d[8];
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            d[k] = tap (reverbLine[k], s.reverbLen[k]);
            sum += d[k];
        }
        const float m = sum * 0.25f;
        const float input = -0.5f * pre;

        // Eight-line Householder reflection (d_k - m), damped and fed back; the input enters with
        // alternating sign so the two sides decorrelate.
        for (int k = 0; k < 8; ++k)
        {
            reverbDamp[k] += ((d[k] - m) - reverbDamp[k]) * dc;
            push (reverbLine[k], reverbDamp[k] * fb + ((k & 1) == 0 ? input : -input));
        }

        const float wetL = 0.35f * (d[0] + d[2] + d[4] + d[6]);
        const float wetR = 0.35f * (d[1] + d[3] + d[5] + d[7]);
        L[i] += wetL;
        R[i] += wetR;

        if (std::abs (wetL) + std::abs (wetR) > silence || mixUp)
            reverbTail = tailReset;
        else
            --reverbTail;
    }
}

float FxChain::process (const Params& p, const float* sums, double bpm,
                        const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const float sr = sampleRate;
    ChunkSetup s;
    const auto sum = [sums] (int d) { return sums != nullptr ? sums[d] : 0.0f; };
    s.chorusMix = std::clamp (p.ch_mix + sum (24), 0.0f, 1.0f);
    s.delayMix = std::clamp (p.dl_mix + sum (25), 0.0f, 1.0f);
    s.reverbMix = std::clamp (p.rv_mix + sum (26), 0.0f, 1.0f);

    s.delayTime = delaySamples (p.dl_tid, bpm, sr);
    s.delayTailReset = delayTailLength (s.delayTime, sr);

    const float toneHz = 600.0f * std::pow (25.0f, p.dl_ton);
    for (int c = 0; c < 2; ++c)
    {
        delayTone[c].set (toneHz, 0.7f, sr);
        delayLowCut[c].set (120.0f, 0.7f, sr);
    }

    const float sizeScale = 1.5f * p.rv_storlek + 0.5f;
    for (int k = 0; k < 8; ++k)
        s.reverbLen[k] = std::min (reverbLineMs[k] * sr * 0.001f * sizeScale, (float) reverbLine[k].mask - 4.0f);
    s.reverbFeedback = p.rv_storlek * 0.42f + 0.55f;
    s.reverbDampCoef = 1.0f - (p.rv_damp * 0.8f + 0.1f);

    const bool chorusOn = s.chorusMix > mixOn;
    const float width = p.bredd;
    const float g = p.master;
    float peak = 0.0f;

    for (int start = 0; start < n; start += subBlock)
    {
        const int len = std::min (subBlock, n - start);
        float L[subBlock], R[subBlock];
        std::copy (inL + start, inL + start + len, L);
        std::copy (inR + start, inR + start + len, R);

        if (chorusOn)
            chorus (p, s, L, R, len);
        delay (p, s, L, R, len);
        reverb (s, L, R, len);

        for (int i = 0; i < len; ++i)
        {
            const float mid = (L[i] + R[i]) * 0.5f;
            const float side = (L[i] - R[i]) * 0.5f * width;
            const float l = (mid + side) * g;
            const float r = (mid - side) * g;

            // Look-ahead limiter: the gain follows the held peak of what enters the buffer, so it
            // is already down when that peak leaves it 64 samples later.
            const float pk = std::max (std::abs (l), std::abs (r));
            if (pk >= heldPeak)
            {
                holdCount = lookAhead;
                heldPeak = pk;
            }
            else
            {
                holdCount = std::max (holdCount - 1, 0); // kept from running down past zero in long quiet runs
                if (holdCount <= 0)
                    heldPeak *= peakDecay;
            }
            const float target = heldPeak > ceiling ? ceiling / heldPeak : 1.0f;
            limGain += (target - limGain) * (target < limGain ? attackCoef : releaseCoef);

            const float oL = std::clamp (limBufL[limIndex] * limGain, -ceiling, ceiling);
            const float oR = std::clamp (limBufR[limIndex] * limGain, -ceiling, ceiling);
            limBufL[limIndex] = l;
            limBufR[limIndex] = r;
            limIndex = (limIndex + 1) & (lookAhead - 1);

            outL[start + i] = oL;
            if (outR != nullptr)
                outR[start + i] = oR;
            peak = std::max (peak, std::max (std::abs (oL), std::abs (oR)));
        }
    }
    return peak;
}
} // namespace vn
