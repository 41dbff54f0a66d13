#include "engine/Synth.h"

#include "engine/BeatTables.h"
#include "engine/Modulation.h"

#include <algorithm>
#include <cmath>

// The global sources on the control grid (ControlGrid.h): a segment begins at every grid point
// and where a sequencer step begins inside a cell, and its values are worked out over its
// length there, whatever calls the time is rendered in. The sequencer follows the host's
// position; the grid follows the samples rendered.
namespace vn
{
int64_t Synth::segmentEnd (const Params& p, const Transport& t, int64_t at, double step) const noexcept
{
    const int64_t cellEnd = (at / cellHostSamples + 1) * cellHostSamples;
    const double untilStep = musicalTime::samplesUntil (step + 1.0, t.position (at), stepBeats (p.steg_takt), t.beatsPerSample);
    return untilStep < (double) (cellEnd - at) ? at + (int64_t) untilStep : cellEnd;
}

void Synth::beginSegment (const Params& p, double bpm, const Transport& t, int64_t at) noexcept
{
    auto& s = segment;
    const bool first = s.end == 0; // the first since activation starts on its own values
    std::copy (std::begin (s.sums), std::end (s.sums), std::begin (s.sumsFrom));
    s.step = musicalTime::countAt (t.position (at), stepBeats (p.steg_takt), t.beatsPerSample);
    s.begin = at;
    s.end = segmentEnd (p, t, at, s.step);
    const int n = (int) (s.end - s.begin);

    std::fill (std::begin (s.sources), std::end (s.sources), 0.0f);
    s.sources[modSrc::modWheel] = modWheel;
    s.sources[modSrc::pressure] = pressure;
    for (int m = 0; m < numMacros; ++m)
        s.sources[modSrc::macro1 + m] = p.makro[m];
    // The values the segment ends on: the voices glide to them through it.
    updateStepSequencer (p, bpm, s.step, n, s.sources);
    updateGlobalLfos (p, t.position (s.end), t.beatsPerSample, n, s.sources);
    effectMixSums (p, s.sources, s.sums);
    if (first)
        std::copy (std::begin (s.sums), std::end (s.sums), std::begin (s.sumsFrom));
}

void Synth::followTransport (const Params& p, double bpm, const Transport& t) noexcept
{
    // A call that begins inside a segment changes nothing while the host's position goes on as
    // foreseen; a new tempo moves the next step.
    const double step = musicalTime::countAt (t.position (clock), stepBeats (p.steg_takt), t.beatsPerSample);
    const int64_t end = segmentEnd (p, t, clock, step);
    if (step == segment.step)
    {
        segment.end = end;
        return;
    }
    // The position jumped (a loop, a relocation): the step it names begins at this sample. The
    // LFOs hold their values to the end of the cell.
    segment.begin = clock;
    segment.end = end;
    segment.step = step;
    std::copy (std::begin (segment.sums), std::end (segment.sums), std::begin (segment.sumsFrom));
    updateStepSequencer (p, bpm, step, (int) (end - clock), segment.sources);
    effectMixSums (p, segment.sources, segment.sums);
}

int Synth::planSlice (const Params& p, double bpm, const Transport& t, int n) noexcept
{
    const int64_t end = clock + n;
    const int capacity = (int) sliceSegments.size();
    if (segment.end <= clock)
        beginSegment (p, bpm, t, clock);
    int count = 0;
    sliceSegments[(size_t) count++] = segment;
    while (segment.end < end && count < capacity)
    {
        beginSegment (p, bpm, t, segment.end);
        sliceSegments[(size_t) count++] = segment;
    }
    if (segment.end < end) // only at rates far below any host's, where steps come every few samples
        sliceSegments[(size_t) count - 1].end = segment.end = end;
    return count;
}

void Synth::updateStepSequencer (const Params& p, double bpm, double step, int n, float* sources) noexcept
{
    const double beats = stepBeats (p.steg_takt);
    const int len = std::clamp (p.steg_len, 1, 16);

    // The step number modulo len, kept non-negative for positions before zero; in double, so
    // that no position, however large, overflows an integer conversion.
    double m = std::fmod (step, (double) len);
    if (m < 0.0)
        m += (double) len;
    const int idx = std::clamp ((int) m, 0, len - 1);

    const float target = p.steg[idx];
    const float glide = p.steg_glid; // share of a step
    float c = 1.0f;
    if (glide > 0.001f)
    {
        const float t = (float) beats * glide * 60.0f / (float) bpm + 0.002f;
        const float exponent = -(float) n / (t * sampleRate);
        if (! (exponent == glideExponent)) // most segments are a cell long at one tempo: the same again
        {
            glideExponent = exponent;
            glideCoefficient = 1.0f - std::exp (exponent);
        }
        c = glideCoefficient;
    }
    stepSmooth += (target - stepSmooth) * c;

    // For the editor alone, which orders nothing by them: a plain store, not a fence per segment.
    stepValue.store (stepSmooth, std::memory_order_relaxed);
    stepIndex.store (idx, std::memory_order_relaxed);
    sources[modSrc::steps] = stepSmooth;
}

void Synth::updateGlobalLfos (const Params& p, double ppq, double beatsPerSample, int n, float* sources) noexcept
{
    for (int i = 0; i < 2; ++i)
    {
        const auto& lfo = p.lfo[i];
        const double sb = syncBeats (lfo.synk);
        float phase;
        if (sb > 0.0)
        {
            // The cycles are counted as the steps are, so a cycle that begins on a sample begins
            // on it however the host's position was rounded; a phase just short of a whole
            // cycle would round to 1 in single precision.
            const double x = std::fmax (ppq / sb - musicalTime::countAt (ppq, sb, beatsPerSample), 0.0);
            phase = std::fmin ((float) x, 0x1.fffffep-1f);
        }
        else
        {
            phase = globalLfoPhase[i] + (float) n * lfo.hast / sampleRate;
            phase -= std::floor (phase);
        }
        const float previous = globalLfoPrevPhase[i];
        globalLfoPhase[i] = phase;
        globalLfoPrevPhase[i] = phase;

        sources[modSrc::lfo1 + i] = lfoShape (lfo.form, phase, previous > phase,
                                              globalLfoValue[i], globalLfoPrev[i], globalLfoRng[i]);
    }
}
} // namespace vn
