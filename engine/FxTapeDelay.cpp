#include "engine/FxTapeDelay.h"

#include "engine/BeatTables.h"
#include "engine/FxCommon.h"

namespace vn::fx
{
namespace
{
/** The tape's soft clip: a rational curve close to tanh that meets its flat ends at ±4.5,
    scaled by 1 / 1.36 (not the drive's saturation, which has a different curve). */
inline float tapeSaturation (float y) noexcept
{
    if (y < -4.5f)
        return -0.7471537f;
    if (y > 4.5f)
        return 0.7471537f;
    const float y2 = y * y;
    return ((y2 + 27.0f) * y / (9.0f * y2 + 27.0f)) / 1.36f;
}
} // namespace

void TapeStage::prepare (float sr) noexcept
{
    emphasis.coef = dsp::onePoleCoefficient (3000.0f, sr);
    deEmphasis.coef = dsp::onePoleCoefficient (3000.0f, sr);
    headLoss.coef = dsp::onePoleCoefficient (15000.0f, sr);
}

float TapeStage::process (float x) noexcept
{
    emphasis.state += (x - emphasis.state) * emphasis.coef;
    float y = ((x - emphasis.state) * 0.5f * 0.3f + x) * 1.75f;

    y = tapeSaturation (y);

    deEmphasis.state += (y - deEmphasis.state) * deEmphasis.coef;
    y = y - (y - deEmphasis.state) * 0.33f * 0.3f;

    headLoss.state += (y - headLoss.state) * headLoss.coef;
    return y + (headLoss.state - y) * 0.15f;
}

bool TapeStage::quieterThan (float level) const noexcept
{
    return std::abs (emphasis.state) < level && std::abs (deEmphasis.state) < level && std::abs (headLoss.state) < level;
}

void TapeStage::clear() noexcept { emphasis.state = deEmphasis.state = headLoss.state = 0.0f; }

bool TapeStage::isClear() const noexcept
{
    return emphasis.state == 0.0f && deEmphasis.state == 0.0f && headLoss.state == 0.0f;
}

float TapeDelay::delaySamples (int dlTid, double bpm, float rate) noexcept
{
    return (float) (60.0 * delayBeats (dlTid) / bpm * (double) rate);
}

int TapeDelay::delayTailLength (float delayTime, float rate) noexcept
{
    // A tail of one second alone lets echoes longer than that stop inside the ring and come back
    // the next time the delay is turned up. Counting from the last audible sample, the ring has
    // played out after the delay time (plus one sample of interpolation and a short margin for the
    // feedback filters to ring down).
    const int playOut = (int) std::ceil (delayTime) + 1 + (int) (0.1f * rate);
    return std::max ((int) rate, playOut);
}

void TapeDelay::prepare (float rate)
{
    sampleRate = rate;
    for (auto& r : ring)
        r.prepare ((int) (4.2 * (double) rate) + 3);
    reset();
    for (auto& t : tape)
        t.prepare (rate);
    for (auto& f : lowCut)
        f.set (120.0f, 0.7f, rate);
    toneKnob = std::numeric_limits<float>::quiet_NaN();
    timeBpm = std::numeric_limits<double>::quiet_NaN();
}

void TapeDelay::reset() noexcept
{
    for (auto& r : ring)
    {
        std::fill (r.buf.begin(), r.buf.end(), 0.0f);
        r.write = 0;
    }
    for (auto& f : tone)
        f.clear();
    for (auto& f : lowCut)
        f.clear();
    empty = tape[0].isClear() && tape[1].isClear(); // the tape runs on
}

bool TapeDelay::running() const noexcept { return mix.highest() > mixOn || tail > 0; }

bool TapeDelay::statesQuieterThan (float level) const noexcept
{
    for (int c = 0; c < 2; ++c)
        if (! tape[c].quieterThan (level) || ! (std::abs (tone[c].ic1eq) < level && std::abs (tone[c].ic2eq) < level)
            || ! (std::abs (lowCut[c].ic1eq) < level && std::abs (lowCut[c].ic2eq) < level))
            return false;
    return true;
}

void TapeDelay::clearStates() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        tone[c].clear();
        lowCut[c].clear();
        tape[c].clear();
    }
    empty = true;
}

void TapeDelay::skip (int n) noexcept
{
    const bool mixUp = mix.highest() > mixOn;
    mix.done += n;
    const int worked = fx::workedOverSilence (tail, tailReset, mixUp, n);
    for (auto& r : ring)
        fx::skip (r, worked);
}

void TapeDelay::set (const Params& p, dsp::Ramp chunkMix, double bpm) noexcept
{
    mix = chunkMix;
    if (! (p.dl_tid == timeChoice && bpm == timeBpm)) // the same at one tempo, chunk after chunk
    {
        timeChoice = p.dl_tid;
        timeBpm = bpm;
        time = delaySamples (p.dl_tid, bpm, sampleRate);
        tailReset = delayTailLength (time, sampleRate);
    }
    feedback = p.dl_aterk;
    pingPong = p.dl_pingpong;

    if (p.dl_ton == toneKnob)
        return;
    toneKnob = p.dl_ton;
    const float toneHz = 600.0f * std::pow (25.0f, p.dl_ton); // 600 Hz .. 15 kHz
    for (auto& f : tone)
        f.set (toneHz, 0.7f, sampleRate);
}

void TapeDelay::clearStaleReads (StaleLines& stale, int n) const noexcept
{
    if (! running())
        return; // process() stops before its first read
    for (const auto& r : ring)
        stale.clearForRead (r, tapSpan (r, time, time), n, StaleLines::Order::readThenWrite);
}

void TapeDelay::process (float* L, float* R, int n) noexcept
{
    const dsp::Ramp ramp = mix;
    mix.done += n;
    const bool mixUp = ramp.highest() > mixOn;

    if (mixUp || tail > 0)
        empty = false;
    for (int i = 0; i < n; ++i)
    {
        if (! mixUp && tail <= 0)
            return; // stopped: lines and filters keep their contents until the mix rises again

        const float dL = tap (ring[0], time);
        const float dR = tap (ring[1], time);

        const float fbL = tape[0].process (lowCut[0].tick (tone[0].tick (dL).lp).hp);
        const float fbR = tape[1].process (lowCut[1].tick (tone[1].tick (dR).lp).hp);

        const float share = ramp.moves() ? ramp.at (i) : ramp.to;
        if (pingPong)
        {
            push (ring[0], (L[i] + R[i]) * 0.5f * share + fbR * feedback);
            push (ring[1], fbL * feedback);
        }
        else
        {
            push (ring[0], L[i] * share + fbL * feedback);
            push (ring[1], R[i] * share + fbR * feedback);
        }

        // The delayed signal itself is the wet output.
        L[i] += dL;
        R[i] += dR;

        keepTail (tail, tailReset, dL, dR, mixUp);
    }
}
} // namespace vn::fx
