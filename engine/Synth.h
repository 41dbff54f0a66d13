#pragma once

// How one host block becomes sound (read this first). Each step names the file that does it.
//
//  1. VindraProcessor::processBlock (engine/ProcessorAudio.cpp) clears the buffer and copies
//     every parameter into a Params snapshot in engine units (core/ParamCache.cpp, fields
//     glossed in core/Params.h).
//  2. walkBlock (engine/HostBlock.h) cuts the block into chunks that end at each MIDI event and
//     fit the prepared size; events go to Synth::handleMidi (engine/SynthMidi.cpp: notes,
//     voice allocation, controllers) between chunks.
//  3. Synth::process (engine/Synth.cpp) renders each chunk in slices of about 1.3 ms (64 samples
//     at 48 kHz) that end on multiples of their length counted from activation. The control work
//     runs on a grid of 16-sample cells counted from activation too (engine/ControlGrid.h,
//     engine/GlobalControl.cpp): at each cell, and where a sequencer step begins inside one, the
//     global sources (macros, wheel, pressure, step sequencer, global LFOs) are worked out, so
//     global modulation moves at the same samples whatever the host block or the MIDI events cut.
//     Per slice the voices render at twice the rate into the oversampler's buffer
//     (juce::dsp::Oversampling; engine/SilentUpBlock.h hands it over cleared without filtering
//     the silence it would hold).
//  4. Synth::renderVoices (engine/VoiceRender.cpp, frame in engine/VoiceFrame.h) renders every
//     sounding voice at the oversampled rate, in control cells of 32 samples on the same grid,
//     stage by stage: modulation and matrix (engine/Modulation.*, numbering in engine/ModRouting.h), hub,
//     chambers (engine/OscBlock.*, warp in engine/PhaseWarp.h, tables in
//     engine/TableBank.*) per voice; then both filters of all voices side by side in vector lanes
//     (engine/FilterLanes.*; each type's arithmetic once in engine/FilterSteps.h, for one voice
//     and for the lanes alike; the comb per voice in engine/Filter.*; each build says which types
//     pay in lanes); then drive (engine/Drive.cpp, shapes in engine/DriveSteps.h), amplitude
//     envelope (engine/OscAmpEnvelope.*), level and pan per voice. The noise runs across voices in
//     lanes too (engine/NoiseStep.h, engine/NoiseLanes.cpp).
//     The loops built once per instruction set are called through one table (engine/Kernels.h).
//  5. Back in Synth::processSlice: oversampling down, the DC blocker (engine/DcBlocker.h), then
//     FxChain::process (engine/Effects.*) at the host rate, its mixes ramping through each control segment: chorus (engine/FxChorus.*), tape
//     delay (engine/FxTapeDelay.*), reverb (engine/FxReverb.*), width, master gain and the
//     look-ahead limiter (engine/FxLimiter.*), written straight into the host buffer (a mono
//     host gets the left channel at 0.7 in step 1's file).
//  6. At rest (engine/SynthRest.cpp): once no voice sounds and the effects' input and what the
//     chain holds have decayed below -160 dBFS, slices skip steps 3's oversampling to 5 and are
//     written as zeros, while the grid and what silence still moves in the effects run on, until
//     a voice sounds or a stopped effect that holds a sound would run again. The look at the
//     effects' lines before a rest takes a bounded share of each slice (engine/FxRestLook.*), and
//     so does their zeroing, at rest and after it: a wake zeroes at once only what the chain reads
//     of them (engine/FxStaleLines.*). At rest the grid works out no source value nobody reads.
//
// Shared laws live in engine/DspMath.h; tempo-synced lengths in engine/BeatTables.h. Every choice
// parameter's list (its enum, choice texts and count) is one header in engine/choices/; switches
// over those enums list every entry and have no default, so the compiler names each switch that
// a new entry must reach.

#include "core/Params.h"
#include "engine/ControlGrid.h"
#include "engine/DcBlocker.h"
#include "engine/Effects.h"
#include "engine/TableBank.h"
#include "engine/Voice.h"
#include "engine/VoiceFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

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

    /** The global sources over one control segment: a grid cell, or the part of one before or
        after a sequencer step begins in it. Times are host samples counted from activation. */
    struct GlobalSegment
    {
        int64_t begin = 0, end = 0;
        double step = 0.0; // the sequencer's step number (steps since position 0) in the segment
        float sources[numModSources] = {};
        float sums[numModDestinations] = {};     // the effect mixes' part of the matrix, which
        float sumsFrom[numModDestinations] = {}; // ramps from the previous segment's through this one
    };
    int64_t clock = 0;       // host samples rendered since activation
    GlobalSegment segment;   // the one the next sample belongs to
    std::vector<GlobalSegment> sliceSegments;   // the segments of the slice being rendered
    std::vector<ControlSegment> voiceSegments;  // the same for the voices (built by prepare)

    fx::DcBlocker dcBlocker; // where the voices' sum meets the effects
    FxChain fx;
    std::unique_ptr<VoiceFrame> frame; // the voices' working space, built by prepare

    bool restAllowed = true;    // false renders every slice in full, as a reference for the rest
    uint64_t restedSamples = 0; // samples written at rest since prepare
    bool atRest() const noexcept { return resting; }

    /** Sets the engine up for a host rate and chunk size (prepareToPlay; allocates). */
    void prepare (double hostRate, int maxChunk);

    /** Renders samples start .. start + n - 1 of `out` (channel 0 left, channel 1 right when present),
        in slices of about 1.3 ms, the control work on the grid of ControlGrid.h; the meter and the
        voice count are published once per call. `ppq` is the position of the first sample; it
        moves on through the call only while `rolling`. Controllers and parameters that move
        between calls are heard from the next grid point on in everything the grid works out
        (the per-sample stages read the snapshot at once). */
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
        `sources` are the chunk's 20 global source values; the voice's control cells are 32 samples
        long, counted from its first cell, and run on across calls. Ends the voice (note -1, gate
        off) at the end of the first control cell after which its amplitude envelope is idle. */
    void renderVoice (const Params& params, Voice& v, const TableBank& bank, const float* sources, double bpm,
                      float* left, float* right, int numSamples) noexcept;

    /** Renders `count` sounding voices for one chunk together (see VoiceFrame.h): the same output
        as rendering each alone in list order, the filters run across the voices. */
    void renderVoices (const Params& params, Voice* const* list, int count, const TableBank& bank, const float* sources,
                       double bpm, float* left, float* right, int numSamples) noexcept;

    /** The same with the global sources changing at the timeline's segments: every voice works
        its cell out anew where a segment begins, and its cells end no later than their segment. */
    void renderVoices (const Params& params, Voice* const* list, int count, const TableBank& bank,
                       const ControlTimeline& timeline, double bpm, float* left, float* right, int numSamples) noexcept;

private:
    /** The host's transport over one call: the position of the sample at `clock` and its pace. */
    struct Transport
    {
        double ppq, beatsPerSample;
        int64_t at;
        double position (int64_t sample) const noexcept { return ppq + (double) (sample - at) * beatsPerSample; }
    };

    int pickPolyVoice (const Params& p, int note) const noexcept;
    void releaseVoice (Voice& v) noexcept;
    int soundingVoices (Voice** list) noexcept;
    float processSlice (const Params& p, double bpm, juce::AudioBuffer<float>& out, int start, int n, int segments,
                        Voice* const* sounding, int count) noexcept;
    /** Lays out the segments of the next n samples in sliceSegments and returns their number.
        `unheard`: nothing will read their source values (a slice at rest whose effect mixes no
        global source moves), so those that end within the slice only move the sources' state on. */
    int planSlice (const Params& p, double bpm, const Transport& t, int n, bool unheard) noexcept;
    void beginSegment (const Params& p, double bpm, const Transport& t, int64_t at, int64_t unheardUntil) noexcept;
    /** At rest with the transport standing: the whole cells from `at` to `until`, which nobody
        hears, moved through as beginSegment would take them one by one. */
    void passStillCells (const Params& p, double bpm, const Transport& t, int64_t at, int64_t until) noexcept;
    void followTransport (const Params& p, double bpm, const Transport& t) noexcept;
    int64_t segmentEnd (const Params& p, const Transport& t, int64_t at, double step) const noexcept;
    void updateStepSequencer (const Params& p, double bpm, double step, int n, float* sources) noexcept;
    /** Moves the global LFOs on over n samples and writes their values to sources, or, when
        sources is null, only moves on their state. */
    void updateGlobalLfos (const Params& p, double ppq, double beatsPerSample, int n, float* sources) noexcept;

    float glideExponent = 0.0f, glideCoefficient = 0.0f; // the step glide's last coefficient (1 - exp 0 = 0)
    struct StepIndex
    {
        double step = std::numeric_limits<double>::quiet_NaN();
        int len = 0, index = 0;
    } stepOf; // the sequencer's last step number, its length and the step it names

    bool resting = false;
    int64_t quietSince = 0;  // the end of the last slice in which a voice sounded or the effects' input reached the rest level
    int64_t nextRestTry = 0; // the clock before which no new look at the chain is taken
    bool restSlice (const Params& p, double bpm, juce::AudioBuffer<float>& out, int start, int n, int segments) noexcept;
    void watchForRest (int voicesRendered, int n) noexcept;

    /** Calls fn (sums, from, to) for each run of the slice's `segments` whose effect mixes go as one
        (they hold the same, or one ramps): samples from .. to - 1 of the slice's n. */
    template <typename Fn>
    void forEachMixRun (int segments, int n, Fn&& fn) const noexcept
    {
        const auto same = [] (const float* a, const float* b)
        { return a[modDst::chorus] == b[modDst::chorus] && a[modDst::delay] == b[modDst::delay] && a[modDst::reverb] == b[modDst::reverb]; };
        const auto holds = [&] (const GlobalSegment& g) { return same (g.sumsFrom, g.sums); };
        for (int i = 0; i < segments;)
        {
            const auto& g = sliceSegments[(size_t) i];
            int next = i + 1;
            if (holds (g))
                while (next < segments && holds (sliceSegments[(size_t) next]) && same (sliceSegments[(size_t) next].sums, g.sums))
                    ++next;
            const int from = i == 0 ? 0 : (int) (g.begin - clock);
            const int to = next < segments ? (int) (sliceSegments[(size_t) next].begin - clock) : n;
            fn (MixSums { g.sumsFrom, g.sums, (int) (clock + from - g.begin), (int) (g.end - g.begin) }, from, to);
            i = next;
        }
    }
};

/** True for the sources the block engine supplies (LFOs only while they do not restart per note). */
bool isGlobalSource (const Params& p, int source) noexcept;

/** The global part of the matrix: sums[24..26] (chorus, delay, reverb mix) from global sources
    only; every other entry 0. */
void effectMixSums (const Params& p, const float* sources, float* sums) noexcept;

/** True when a slot routes a global source to an effect mix: only then are effectMixSums not all zero. */
bool effectMixesFollowSources (const Params& p) noexcept;
} // namespace vn
