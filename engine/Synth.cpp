#include "engine/Synth.h"

#include "engine/BeatTables.h"
#include "engine/DspMath.h"
#include "engine/Modulation.h"
#include "engine/Rng.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
/** Host samples per control slice: about 1.3 ms (64 at 48 kHz, 48 at 44.1 kHz), and a whole
    number of the voices' 16-host-sample control sub-blocks. */
int controlSliceLength (float hostRate) noexcept
{
    return 16 * std::max (1, (int) (hostRate * (4.0f / 48000.0f)));
}
} // namespace

bool isGlobalSource (const Params& p, int source) noexcept
{
    switch (source)
    {
        case modSrc::lfo1: return ! p.lfo[0].om;
        case modSrc::lfo2: return ! p.lfo[1].om;
        case modSrc::steps:
        case modSrc::modWheel:
        case modSrc::pressure: return true;
        default: return source >= modSrc::macro1 && source < numModSources;
    }
}

void effectMixSums (const Params& p, const float* sources, float* sums) noexcept
{
    std::fill (sums, sums + numModDestinations, 0.0f);
    for (const auto& slot : p.slot)
    {
        if (slot.kalla == 0 || slot.mal < modDst::chorus || slot.mal >= numModDestinations
            || ! isGlobalSource (p, slot.kalla))
            continue;
        sums[slot.mal] += sources[slot.kalla] * slot.mangd;
    }
}

void Synth::prepare (double hostRate, int maxChunk)
{
    maxChunk = std::max (maxChunk, 1);
    sampleRate = (float) hostRate;
    oversampledRate = sampleRate + sampleRate;
    bank = TableBank::get();

    oversampler.reset();
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // The engine works in control slices of at most this many samples: the global sources are
    // evaluated once per slice, so they move on at the same moments whatever the host's block.
    const int slice = std::min (maxChunk, controlSliceLength (sampleRate));
    oversampler->initProcessing ((size_t) slice);

    workBuffer.setSize (2, slice, false, false, true);
    if (frame == nullptr)
        frame = std::make_unique<VoiceFrame>();
    frame->forget(); // new rate, new filters, perhaps new tables

    const float r = oversampledRate;
    for (auto& v : voices)
    {
        for (Env* e : { &v.amp, &v.env2, &v.env3 })
        {
            e->sampleRate = r;
            e->state = envState::idle;
            e->level = 0.0f;
        }
        for (auto& f : v.filter)
            f.prepare (r);
        v.noiseLowCoef = dsp::onePoleCoefficient (300.0f, r); // the colour coefficient follows "brusfarg" per render
        v.note = -1;
    }

    dcBlocker.prepare (sampleRate);
    fx.prepare (sampleRate);

    // The global sources start over, so a render does not hang on what ran before activation.
    for (int i = 0; i < 2; ++i)
        globalLfoPhase[i] = globalLfoPrevPhase[i] = globalLfoValue[i] = globalLfoPrev[i] = 0.0f;
    globalLfoRng[0] = 11;
    globalLfoRng[1] = 22;
    stepSmooth = 0.0f;
    ready = true;
}

void Synth::startVoice (const Params& params, Voice& v, int note, float velocity, bool legato, bool glide) noexcept
{
    v.velocity = velocity;
    v.note = note;
    v.gate = true;
    v.sustained = false;

    ++noteCounter;
    v.age = noteCounter;
    const auto c = (uint32_t) noteCounter;

    v.target = (float) note;
    const bool keepsPitch = glide && v.amp.state != envState::idle && params.glid > 0.0f;
    if (! keepsPitch)
        v.pitch = (float) note;

    if (legato)
    {
        for (Env* e : { &v.amp, &v.env2, &v.env3 })
            if (e->state == envState::idle || e->state == envState::release)
                e->state = envState::attack;
        return;
    }

    v.random = 2.0f * dsp::unitFromBits (lowbias32 (c * 0x9E3779B1u)) - 1.0f;

    if (v.amp.state == envState::idle)
    {
        const bool spreadA = params.chamber[0].uni >= 2;
        const bool spreadB = params.chamber[1].uni >= 2;
        for (uint32_t i = 0; i < (uint32_t) maxUnison; ++i)
        {
            v.phaseA[i] = spreadA ? (double) dsp::unitFromBits (lowbias32 (31u * c + i)) : 0.0;
            v.phaseB[i] = spreadB ? (double) dsp::unitFromBits (lowbias32 (31u * c + 7u + i)) : 0.0;
        }
        v.hubPhase = 0.0;
        v.lastB = 0.0f;
        for (auto& f : v.filter)
            f.reset();
    }

    if (params.lfo[0].om)
    {
        v.lfoPhase[0] = 0.0f;
        v.lfoRng[0] = lowbias32 (c);
    }
    if (params.lfo[1].om)
    {
        v.lfoPhase[1] = 0.0f;
        v.lfoRng[1] = lowbias32 (c + 1u);
    }

    v.amp.state = v.env2.state = v.env3.state = envState::attack;
}

void Synth::updateStepSequencer (const Params& p, double bpm, double ppq, int n, float* sources) noexcept
{
    const double beats = stepBeats (p.steg_takt);
    const int len = std::clamp (p.steg_len, 1, 16);

    // floor(ppq / beats) modulo len, kept non-negative for positions before zero. Done in double
    // so that no position, however large, overflows an integer conversion.
    double m = std::fmod (std::floor (ppq / beats), (double) len);
    if (m < 0.0)
        m += (double) len;
    const int idx = std::clamp ((int) m, 0, len - 1);

    const float target = p.steg[idx];
    const float glide = p.steg_glid; // share of a step
    float c = 1.0f;
    if (glide > 0.001f)
    {
        const float t = (float) beats * glide * 60.0f / (float) bpm + 0.002f;
        c = 1.0f - std::exp (-(float) n / (t * sampleRate));
    }
    stepSmooth += (target - stepSmooth) * c;

    stepValue.store (stepSmooth);
    stepIndex.store (idx);
    sources[modSrc::steps] = stepSmooth;
}

void Synth::updateGlobalLfos (const Params& p, double ppq, int n, float* sources) noexcept
{
    for (int i = 0; i < 2; ++i)
    {
        const auto& lfo = p.lfo[i];
        const double sb = syncBeats (lfo.synk);
        float phase;
        if (sb > 0.0)
        {
            const double x = ppq / sb;
            phase = (float) (x - std::floor (x));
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

void Synth::process (const Params& p, double bpm, double ppq, juce::AudioBuffer<float>& out, int start, int n,
                     bool rolling) noexcept
{
    if (! ready || n <= 0)
        return;

    // Slices of at most the work buffer's length, also cut where a step of the sequencer begins
    // so that the step is heard on time.
    const int capacity = workBuffer.getNumSamples();
    const double beatsPerSample = rolling ? bpm / 60.0 / (double) sampleRate : 0.0;
    const double beatsPerStep = stepBeats (p.steg_takt);
    float peak = 0.0f;
    int count = 0;
    for (int done = 0; done < n;)
    {
        const double position = ppq + done * beatsPerSample;
        const double toNextStep = (std::floor (position / beatsPerStep) + 1.0) * beatsPerStep - position;
        int len = std::min (capacity, n - done);
        const double samplesToNextStep = rolling ? std::ceil (toNextStep / beatsPerSample) : (double) len;
        if (samplesToNextStep < (double) len)
            len = std::max (1, (int) samplesToNextStep);

        int rendered = 0;
        peak = std::max (peak, processSlice (p, bpm, position, out, start + done, len, rendered));
        count = std::max (count, rendered);
        done += len;
    }

    voiceCount.store (count);
    meterLevel.store (std::max (meterLevel.load() * 0.9f, peak));
}

float Synth::processSlice (const Params& p, double bpm, double ppq, juce::AudioBuffer<float>& out, int start, int n,
                           int& voicesRendered) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), n);
    juce::dsp::AudioBlock<float> hostBlock (workBuffer.getArrayOfWritePointers(), 2, (size_t) n);
    auto up = oversampler->processSamplesUp (hostBlock);
    up.clear();

    float sources[numModSources] = {};
    sources[modSrc::modWheel] = modWheel;
    sources[modSrc::pressure] = pressure;
    for (int m = 0; m < 8; ++m)
        sources[modSrc::macro1 + m] = p.makro[m];

    updateStepSequencer (p, bpm, ppq, n, sources);
    updateGlobalLfos (p, ppq, n, sources);

    const int upSamples = (int) up.getNumSamples();
    float* upL = up.getChannelPointer (0);
    float* upR = up.getChannelPointer (1);
    Voice* sounding[numVoices];
    int count = 0;
    for (auto& v : voices)
        if (v.amp.state != envState::idle)
            sounding[count++] = &v;
    renderVoices (p, sounding, count, *bank, sources, bpm, upL, upR, upSamples);
    voicesRendered = count;

    oversampler->processSamplesDown (hostBlock);
    dcBlocker.process (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);

    float sums[numModDestinations];
    effectMixSums (p, sources, sums);

    float* outR = out.getNumChannels() > 1 ? out.getWritePointer (1, start) : nullptr;
    return fx.process (p, sums, bpm, workBuffer.getReadPointer (0), workBuffer.getReadPointer (1),
                       out.getWritePointer (0, start), outR, n);
}
} // namespace vn
