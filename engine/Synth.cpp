#include "engine/Synth.h"

#include "engine/DspMath.h"
#include "engine/Modulation.h"
#include "engine/Rng.h"
#include "engine/SilentUpBlock.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
/** Host samples per slice: about 1.3 ms (64 at 48 kHz, 48 at 44.1 kHz), and a whole number of
    grid cells. */
int controlSliceLength (float hostRate) noexcept
{
    return 16 * std::max (1, (int) (hostRate * (4.0f / 48000.0f)));
}
} // namespace

bool isGlobalSource (const Params& p, int source) noexcept
{
    switch ((modSrc::Source) source)
    {
        case modSrc::lfo1: return ! p.lfo[0].om;
        case modSrc::lfo2: return ! p.lfo[1].om;
        case modSrc::steps:
        case modSrc::modWheel:
        case modSrc::pressure:
        case modSrc::macro1: case modSrc::macro2: case modSrc::macro3: case modSrc::macro4:
        case modSrc::macro5: case modSrc::macro6: case modSrc::macro7: case modSrc::macro8: return true;
        case modSrc::none:
        case modSrc::env2:
        case modSrc::env3:
        case modSrc::velocity:
        case modSrc::key:
        case modSrc::random:
        case modSrc::ampEnv: return false;
    }
    return false; // a number outside the list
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
    // The engine renders in slices of at most this many samples; they only split the sample
    // loops, the control work keeps to its grid of cells.
    const int slice = std::min (maxChunk, controlSliceLength (sampleRate));
    oversampler->initProcessing ((size_t) slice);

    workBuffer.setSize (2, slice, false, false, true);
    if (frame == nullptr)
        frame = std::make_unique<VoiceFrame>();
    frame->clear(); // new rate, new filters, perhaps new tables; every voice idle

    // A slice holds a segment per cell it touches and one more per step beginning in it (steps
    // are hundreds of samples apart); the spare room is for rates far below the usual ones.
    const size_t segments = (size_t) (slice / cellHostSamples) + 4;
    sliceSegments.assign (segments, GlobalSegment {});
    voiceSegments.assign (segments, ControlSegment {});
    clock = 0;
    segment = {};
    resting = false;
    quietSince = 0;
    nextRestTry = 0;
    restedSamples = 0;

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

void Synth::process (const Params& p, double bpm, double ppq, juce::AudioBuffer<float>& out, int start, int n,
                     bool rolling) noexcept
{
    if (! ready || n <= 0)
        return;

    const Transport transport { ppq, rolling ? bpm / 60.0 / (double) sampleRate : 0.0, clock };
    if (clock < segment.end)
        followTransport (p, bpm, transport);

    // Slices end on multiples of their length counted from activation, wherever the call begins.
    const int capacity = workBuffer.getNumSamples();
    float peak = 0.0f;
    int count = 0;
    for (int done = 0; done < n;)
    {
        const int len = std::min (n - done, capacity - (int) (clock % capacity));
        Voice* sounding[numVoices];
        const int rendered = soundingVoices (sounding);
        const bool unheard = rendered == 0 && resting && restAllowed && ! effectMixesFollowSources (p);
        const int segments = planSlice (p, bpm, transport, len, unheard);
        peak = std::max (peak, processSlice (p, bpm, out, start + done, len, segments, sounding, rendered));
        count = std::max (count, rendered);
        clock += len;
        done += len;
    }

    voiceCount.store (count);
    meterLevel.store (std::max (meterLevel.load() * 0.9f, peak));
}

int Synth::soundingVoices (Voice** list) noexcept
{
    int count = 0;
    for (int i = 0; i < numVoices; ++i)
    {
        // A voice whose envelope ended inside a cell renders on to the cell's end, as it would
        // had the call not ended there.
        Voice& v = voices[i];
        if (v.amp.state != envState::idle || (v.note >= 0 && frame->cellInProgress (v, i)))
            list[count++] = &v;
    }
    return count;
}

float Synth::processSlice (const Params& p, double bpm, juce::AudioBuffer<float>& out, int start, int n, int segments,
                           Voice* const* sounding, int count) noexcept
{
    if (count == 0 && resting && restAllowed && restSlice (p, bpm, out, start, n, segments))
        return 0.0f;
    if (resting)
        fx.wake(); // the chain runs again on what it held, the lines not zeroed yet counting as zero
    resting = false;

    juce::dsp::AudioBlock<float> hostBlock (workBuffer.getArrayOfWritePointers(), 2, (size_t) n);
    float* upChannels[2];
    const auto up = silentUpBlock (*oversampler, n, upChannels);

    // The slice's segments at the voices' rate (two samples per host sample).
    for (int i = 0; i < segments; ++i)
    {
        const auto& g = sliceSegments[(size_t) i];
        voiceSegments[(size_t) i] = { 2 * (int) std::max<int64_t> (g.begin - clock, 0), 2 * (int) (g.end - clock),
                                      g.begin >= clock, g.sources };
    }

    const int upSamples = (int) up.getNumSamples();
    renderVoices (p, sounding, count, *bank, ControlTimeline { voiceSegments.data(), segments }, bpm,
                  up.getChannelPointer (0), up.getChannelPointer (1), upSamples);

    oversampler->processSamplesDown (hostBlock);
    dcBlocker.process (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);

    // The effects take the mixes of each segment, ramping from the previous segment's; runs of
    // segments whose mixes hold the same go together.
    const float* inL = workBuffer.getReadPointer (0);
    const float* inR = workBuffer.getReadPointer (1);
    float* outL = out.getWritePointer (0, start);
    float* outR = out.getNumChannels() > 1 ? out.getWritePointer (1, start) : nullptr;
    float peak = 0.0f;
    forEachMixRun (segments, n, [&] (const MixSums& sums, int from, int to)
    {
        peak = std::max (peak, fx.process (p, sums, bpm, inL + from, inR + from, outL + from,
                                           outR != nullptr ? outR + from : nullptr, to - from));
    });
    fx.zeroSoundingShare (n);

    watchForRest (count, n);
    return peak;
}
} // namespace vn
