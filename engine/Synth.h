#pragma once

// How one host block becomes sound (read this first). Each step names the file that does it.
//
//  1. VindraProcessor::processBlock (engine/ProcessorAudio.cpp) clears the buffer and copies
//     every parameter into a Params snapshot in engine units (core/ParamCache.cpp, fields
//     glossed in core/Params.h).
//  2. walkBlock (engine/HostBlock.h) cuts the block into chunks that end at each MIDI event and
//     fit the prepared size; events go to Synth::handleMidi (engine/SynthMidi.cpp: notes,
//     voice allocation, controllers) between chunks.
//  3. Synth::process (engine/Synth.cpp) cuts each chunk into control slices of about 1.3 ms (64
//     samples at 48 kHz), also cut where a sequencer step begins, so global modulation moves at
//     the same moments whatever the host block. Per slice: the global sources (macros, wheel,
//     pressure, step sequencer, global LFOs), then 2x oversampling up (juce::dsp::Oversampling).
//  4. Synth::renderVoices (engine/VoiceRender.cpp, frame in engine/VoiceFrame.h) renders every
//     sounding voice at the oversampled rate, in control sub-blocks of 32 samples, stage by
//     stage: modulation and matrix (engine/Modulation.*, numbering in engine/ModRouting.h), hub,
//     chambers and noise (engine/OscBlock.*, warp in engine/PhaseWarp.h, tables in
//     engine/TableBank.*) per voice; then both filters of all voices side by side in vector lanes
//     (engine/FilterLanes.*, kernels in engine/FilterLaneKernels.h; the comb per voice in
//     engine/Filter.*); then drive (engine/Drive.cpp), amplitude envelope
//     (engine/OscAmpEnvelope.*), level and pan per voice.
//  5. Back in Synth::processSlice: oversampling down, the DC blocker (engine/DcBlocker.h), then
//     FxChain::process (engine/Effects.*) at the host rate: chorus (engine/FxChorus.*), tape
//     delay (engine/FxTapeDelay.*), reverb (engine/FxReverb.*), width, master gain and the
//     look-ahead limiter (engine/FxLimiter.*), written straight into the host buffer (a mono
//     host gets the left channel at 0.7 in step 1's file).
//
// Shared laws live in engine/DspMath.h; tempo-synced lengths in engine/BeatTables.h.

#include "core/Params.h"
#include "engine/DcBlocker.h"
#include "engine/Effects.h"
#include "engine/TableBank.h"
#include "engine/Voice.h"
#include "engine/VoiceFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vn
{
/** Notes whose keys are down, oldest first; each note at most once, so 128 entries always fit. */
struct HeldNotes
{
    int notes[128] = {};
    int count = 0;

    bool empty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }
    int last() const noexcept { return notes[count - 1]; }
    int operator[] (int i) const noexcept { return notes[i]; }
    void clear() noexcept { count = 0; }

    void remove (int note) noexcept
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (notes[i] != note)
                notes[kept++] = notes[i];
        count = kept;
    }

    /** Moves (or adds) the note to the most recent end. */
    void push (int note) noexcept
    {
        remove (note);
        if (count < 128)
            notes[count++] = note;
    }
};

/** The sound engine: voices, MIDI state, step sequencer, global LFOs, oversampler and effects. */
struct Synth
{
    float pitchBend = 0.0f; // -1 .. 8191/8192
    float modWheel = 0.0f;
    float pressure = 0.0f;
    std::atomic<float> meterLevel { 0.0f };
    std::atomic<int> voiceCount { 0 };
    std::atomic<float> stepValue { 0.0f };
    std::atomic<int> stepIndex { 0 };
    float sampleRate = 48000.0f;
    float oversampledRate = 96000.0f;
    bool ready = false;
    std::shared_ptr<const TableBank> bank;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> workBuffer;
    Voice voices[numVoices];
    HeldNotes heldNotes;
    bool sustainPedal = false;
    uint64_t noteCounter = 0;
    float globalLfoPhase[2] = {};
    float globalLfoPrevPhase[2] = {};
    float globalLfoValue[2] = {};
    float globalLfoPrev[2] = {};
    uint32_t globalLfoRng[2] = { 11, 22 };
    float stepSmooth = 0.0f;
    fx::DcBlocker dcBlocker; // where the voices' sum meets the effects
    FxChain fx;
    std::unique_ptr<VoiceFrame> frame; // the voices' working space, built by prepare

    /** Sets the engine up for a host rate and chunk size (prepareToPlay; allocates). */
    void prepare (double hostRate, int maxChunk);

    /** Renders samples start .. start + n - 1 of `out` (channel 0 left, channel 1 right when present),
        in control slices of about 1.3 ms; the meter and the voice count are published once per call.
        `ppq` is the position of the first sample; it moves on through the call only while `rolling`. */
    void process (const Params& p, double bpm, double ppq, juce::AudioBuffer<float>& out, int startSample, int numSamples,
                  bool rolling = true) noexcept;

    /** Interprets one MIDI message between chunks; malformed messages are ignored. */
    void handleMidi (const Params& p, const uint8_t* data, int size) noexcept;

    void noteOn (const Params& p, int note, float velocity) noexcept;
    void noteOff (const Params& p, int note) noexcept;
    void pedalRelease() noexcept;
    void hardStop() noexcept;

    /** Starts, retriggers or legato-continues a voice (note 0..127, velocity 0..1). */
    void startVoice (const Params& params, Voice& v, int note, float velocity, bool legato, bool glide) noexcept;

    /** Renders one sounding voice for one chunk at the oversampled rate, adding into left/right.
        `sources` are the chunk's 20 global source values. Ends the voice (note -1, gate off) at the
        end of the first control sub-block after which its amplitude envelope is idle. */
    void renderVoice (const Params& params, Voice& v, const TableBank& bank, const float* sources, double bpm,
                      float* left, float* right, int numSamples) noexcept;

    /** Renders `count` sounding voices for one chunk together (see VoiceFrame.h): the same output
        as rendering each alone in list order, the filters run across the voices. */
    void renderVoices (const Params& params, Voice* const* list, int count, const TableBank& bank, const float* sources,
                       double bpm, float* left, float* right, int numSamples) noexcept;

private:
    int pickPolyVoice (const Params& p, int note) const noexcept;
    void releaseVoice (Voice& v) noexcept;
    float processSlice (const Params& p, double bpm, double ppq, juce::AudioBuffer<float>& out, int start, int n,
                        int& voicesRendered) noexcept;
    void updateStepSequencer (const Params& p, double bpm, double ppq, int n, float* sources) noexcept;
    void updateGlobalLfos (const Params& p, double ppq, int n, float* sources) noexcept;
};

/** True for the sources the block engine supplies (LFOs only while they do not restart per note). */
bool isGlobalSource (const Params& p, int source) noexcept;

/** The global part of the matrix: sums[24..26] (chorus, delay, reverb mix) from global sources
    only; every other entry 0. */
void effectMixSums (const Params& p, const float* sources, float* sums) noexcept;
} // namespace vn
