/*
 * Runs an eight-line feedback reverb on a mono sum of its input. set() turns the size and damping
 * knobs into line lengths, feedback and a damping coefficient once per chunk, and process() uses
 * them at each sample: push into the predelay, tap it, tap every line, reflect, damp, feed back,
 * and add the even and odd line sums to the left and right outputs. skip() and clearStaleReads()
 * follow process()'s own stopping rule through running(), so the rings stay aligned with the
 * stale-value bookkeeping.
 */
#include "engine/FxReverb.h"

#include "engine/FxCommon.h"

namespace vn::fx
{
namespace
{
constexpr float lineMs[Reverb::numLines] = { 31.3f, 37.9f, 41.1f, 47.3f, 53.7f, 59.1f, 67.3f, 73.9f };
}

void Reverb::prepare (float rate)
{
    sampleRate = rate;
    for (auto& r : line)
        r.prepare ((int) (0.2 * (double) rate) + 3); // the longest line doubled, with room to spare
    predelay.prepare ((int) (0.1 * (double) rate) + 3);
    reset();
}

void Reverb::reset() noexcept
{
    for (Ring* r : { &line[0], &line[1], &line[2], &line[3], &line[4], &line[5], &line[6], &line[7], &predelay })
    {
        std::fill (r->buf.begin(), r->buf.end(), 0.0f);
        r->write = 0;
    }
    empty = std::all_of (std::begin (damp), std::end (damp), [] (float d) { return d == 0.0f; }); // the damping runs on
}

bool Reverb::running() const noexcept { return mix.highest() > mixOn || tail > 0; }

bool Reverb::statesQuieterThan (float level) const noexcept
{
    return std::all_of (std::begin (damp), std::end (damp), [level] (float d) { return std::abs (d) < level; });
}

void Reverb::clearStates() noexcept
{
    std::fill (std::begin (damp), std::end (damp), 0.0f);
    empty = true;
}

void Reverb::skip (int n) noexcept
{
    const bool mixUp = mix.highest() > mixOn;
    mix.done += n;
    const int worked = fx::workedOverSilence (tail, tailLength(), mixUp, n);
    for (auto& r : line)
        fx::skip (r, worked);
    fx::skip (predelay, worked);
}

void Reverb::set (const Params& p, dsp::Ramp chunkMix) noexcept
{
    mix = chunkMix;
    const float sr = sampleRate;
    // With the size at 0 the lines are half their base lengths, and at 1 twice them. For example,
    // 73.9 ms at 48 kHz and a size of 1 gives 7094.4 samples.
    const float sizeScale = 1.5f * p.rv_storlek + 0.5f;
    for (int k = 0; k < numLines; ++k)
        length[k] = std::min (lineMs[k] * sr * 0.001f * sizeScale, (float) line[k].mask - 4.0f);
    feedback = p.rv_storlek * 0.42f + 0.55f;
    // A damping knob of 0 gives 0.9, so the low-pass follows its input closely, and a knob of 1
    // gives 0.1, so it smooths hardest.
    dampCoef = 1.0f - (p.rv_damp * 0.8f + 0.1f);
}

void Reverb::clearStaleReads (StaleLines& stale, int n) const noexcept
{
    if (! running())
        return; // process() stops before its first read
    // process() pushes the predelay before tapping it, but taps each line before pushing it; the
    // order tells which written value each read meets.
    stale.clearForRead (predelay, tapSpan (predelay, predelayTime(), predelayTime()), n, StaleLines::Order::writeThenRead);
    for (int k = 0; k < numLines; ++k)
        stale.clearForRead (line[k], tapSpan (line[k], length[k], length[k]), n, StaleLines::Order::readThenWrite);
}

void Reverb::process (float* L, float* R, int n) noexcept
{
    const dsp::Ramp ramp = mix;
    mix.done += n;
    const bool mixUp = ramp.highest() > mixOn;
    const float preTime = predelayTime();
    const float fb = feedback;
    const float dc = dampCoef;
    const int tailReset = tailLength();

    if (mixUp || tail > 0)
        empty = false;
    for (int i = 0; i < n; ++i)
    {
        // Once the tail has run out mid-chunk, the rest of the chunk passes through dry.
        if (! mixUp && tail <= 0)
            return;

        push (predelay, (L[i] + R[i]) * 0.5f * (ramp.moves() ? ramp.at (i) : ramp.to));
        const float pre = tap (predelay, preTime);

        float d[numLines];
        float sum = 0.0f;
        for (int k = 0; k < numLines; ++k)
        {
            d[k] = tap (line[k], length[k]);
            sum += d[k];
        }
        // A quarter of the sum is 2/N with N = 8, so d_k - m is the Householder reflection of the
        // taps.
        const float m = sum * 0.25f;
        const float input = -0.5f * pre;

        // Householder reflection (d_k - m), damped and fed back; the input enters with
        // alternating sign so the two sides decorrelate.
        for (int k = 0; k < numLines; ++k)
        {
            damp[k] += ((d[k] - m) - damp[k]) * dc;
            push (line[k], damp[k] * fb + ((k & 1) == 0 ? input : -input));
        }

        const float wetL = 0.35f * (d[0] + d[2] + d[4] + d[6]);
        const float wetR = 0.35f * (d[1] + d[3] + d[5] + d[7]);
        L[i] += wetL;
        R[i] += wetR;

        keepTail (tail, tailReset, wetL, wetR, mixUp);
    }
}
} // namespace vn::fx
