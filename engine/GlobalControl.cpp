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
static_assert (modDst::delay == modDst::chorus + 1 && modDst::reverb == modDst::chorus + 2 && modDst::reverb == numModDestinations - 1,
               "the effect mixes are the matrix's last three destinations");

int64_t Synth::segmentEnd (const Params& p, const Transport& t, int64_t at, double step) const noexcept
{
    const int64_t cellEnd = (at / cellHostSamples + 1) * cellHostSamples;
    const double untilStep = musicalTime::samplesUntil (step + 1.0, t.position (at), stepBeats (p.steg_takt), t.beatsPerSample);
    return untilStep < (double) (cellEnd - at) ? at + (int64_t) untilStep : cellEnd;
}

bool effectMixesFollowSources (const Params& p) noexcept
{
    for (const auto& slot : p.slot)
        if (slot.kalla != 0 && slot.mal >= modDst::chorus && slot.mal < numModDestinations && isGlobalSource (p, slot.kalla))
            return true;
    return false;
}

void Synth::beginSegment (const Params& p, double bpm, const Transport& t, int64_t at, int64_t unheardUntil) noexcept
{
    auto& s = segment;
    const bool first = s.end == 0; // the first since activation starts on its own values
    for (int d : { modDst::chorus, modDst::delay, modDst::reverb }) // effectMixSums leaves the rest zero
        s.sumsFrom[d] = s.sums[d];
    s.step = musicalTime::countAt (t.position (at), stepBeats (p.steg_takt), t.beatsPerSample);
    s.begin = at;
    s.end = segmentEnd (p, t, at, s.step);
    const int n = (int) (s.end - s.begin);

    if (s.end <= unheardUntil)
    {
        // Nothing reads this segment's values: the sequencer's glide and the LFOs' phases and
        // draws move on as below, and the mixes' sums are zero as no slot routes a global source
        // to them. Its source values are left as they were.
        updateStepSequencer (p, bpm, s.step, n, s.sources);
        updateGlobalLfos (p, t.position (s.end), t.beatsPerSample, n, nullptr);
        for (int d : { modDst::chorus, modDst::delay, modDst::reverb }) // the only sums not always zero
            s.sums[d] = 0.0f;
        if (first)
            std::copy (std::begin (s.sums), std::end (s.sums), std::begin (s.sumsFrom));
        return;
    }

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

int Synth::planSlice (const Params& p, double bpm, const Transport& t, int n, bool unheard) noexcept
{
    const int64_t end = clock + n;
    const int capacity = (int) sliceSegments.size();
    // A segment that runs on past the slice may be read by a voice the next call starts.
    const int64_t unheardUntil = unheard ? end : INT64_MIN;
    // With the transport standing no step begins: the slice's whole cells are alike.
    const int64_t stillUntil = unheard && ! (t.beatsPerSample > 0.0) ? end / cellHostSamples * cellHostSamples : INT64_MIN;
    const auto next = [&] (int64_t at)
    {
        if (at % cellHostSamples == 0 && at + cellHostSamples <= stillUntil)
            passStillCells (p, bpm, t, at, stillUntil);
        else
            beginSegment (p, bpm, t, at, unheardUntil);
    };
    if (segment.end <= clock)
        next (clock);
    int count = 0;
    sliceSegments[(size_t) count++] = segment;
    while (segment.end < end && count < capacity)
    {
        next (segment.end);
        sliceSegments[(size_t) count++] = segment;
    }
    if (segment.end < end) // only at rates far below any host's, where steps come every few samples
        sliceSegments[(size_t) count - 1].end = segment.end = end;
    return count;
}

void Synth::passStillCells (const Params& p, double bpm, const Transport& t, int64_t at, int64_t until) noexcept
{
    // The first cell as any other: its step, its glide coefficient, and the mixes' sums, which may
    // ramp from those of the segment before it.
    beginSegment (p, bpm, t, at, until);
    auto& s = segment;
    const auto holds = [&s] (int d) { return s.sumsFrom[d] == s.sums[d]; };
    if (! (holds (modDst::chorus) && holds (modDst::delay) && holds (modDst::reverb)))
        return;

    // The cells after it hold the same step, length and mixes: of what beginSegment works out,
    // only the glide and the LFOs move on, cell by cell as it moves them. They go as one segment.
    // A synced LFO holds its phase while the transport stands: only free ones move on.
    const bool lfosMove = ! (syncBeats (p.lfo[0].synk) > 0.0 && syncBeats (p.lfo[1].synk) > 0.0);
    const float target = p.steg[stepOf.index];
    const float c = p.steg_glid > 0.001f ? glideCoefficient : 1.0f;
    for (int64_t cell = s.end; cell < until; cell += cellHostSamples)
    {
        stepSmooth += (target - stepSmooth) * c;
        if (lfosMove)
            updateGlobalLfos (p, t.position (cell + cellHostSamples), t.beatsPerSample, cellHostSamples, nullptr);
    }
    s.end = until;
    s.sources[modSrc::steps] = stepSmooth;
    stepValue.store (stepSmooth, std::memory_order_relaxed);
}

void Synth::updateStepSequencer (const Params& p, double bpm, double step, int n, float* sources) noexcept
{
    const double beats = stepBeats (p.steg_takt);
    const int len = std::clamp (p.steg_len, 1, 16);

    // The step number modulo len, kept non-negative for positions before zero; in double, so
    // that no position, however large, overflows an integer conversion. Most segments are on the
    // step of the one before.
    if (! (step == stepOf.step && len == stepOf.len))
    {
        double m = std::fmod (step, (double) len);
        if (m < 0.0)
            m += (double) len;
        stepOf = { step, len, std::clamp ((int) m, 0, len - 1) };
    }
    const int idx = stepOf.index;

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

        const bool wrapped = previous > phase;
        if (sources != nullptr)
            sources[modSrc::lfo1 + i] = lfoShape (lfo.form, phase, wrapped, globalLfoValue[i], globalLfoPrev[i], globalLfoRng[i]);
        else if (wrapped && lfoDrawsOnWrap (lfo.form))
            lfoShape (lfo.form, phase, wrapped, globalLfoValue[i], globalLfoPrev[i], globalLfoRng[i]);
    }
}
} // namespace vn
