#include "core/VindraProcessor.h"

#include "engine/OscBlock.h"
#include "engine/Kernels.h"
#include "engine/SilentUpBlock.h"
#include "bench/BenchPatches.h"
#include "tests/unit/test_voice_render_reference.h"

#include "engine/choices/DelayTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include <optional>

#include <map>
#include <string>

// Whole-engine throughput through processBlock at 48 kHz in 512-sample blocks. The counter
// "rtf" is the real-time factor: seconds of audio rendered per second of one core.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void setPlain (VindraProcessor& p, const std::string& id, float plain)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

/** Factory program `program` when it is 0 or more, then the patch's values, prepared for the
    benchmarks' rate and block. */
void prepareWith (VindraProcessor& processor, const std::map<std::string, float>& patch, int program)
{
    if (program >= 0)
        processor.setCurrentProgram (program);
    for (const auto& [id, value] : patch)
        setPlain (processor, id, value);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

/** Holds `notes` (sustain 1 so no voice ends) with the given patch, or factory program
    `program` when it is 0 or more, and measures the blocks. */
void runChord (benchmark::State& state, const std::map<std::string, float>& patch, int notes, int program = -1)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    prepareWith (processor, patch, program);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < notes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, bench::chordNote (i), (juce::uint8) bench::chordVelocity), i);
    processor.processBlock (buffer, midi);
    midi.clear();
    for (int i = 0; i < 40; ++i) // past the attack
        processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
    state.counters["voices"] = (double) processor.synth.voiceCount.load();
    state.SetLabel (vn::kernels::name (vn::kernels::active().isa)); // VINDRA_ISA picks another build by hand
}

std::map<std::string, float> typicalPatch()
{
    return {
        { "a_tab", 1 }, { "b_tab", 0 }, { "a_uni", 3 }, { "b_uni", 1 }, { "a_niva", 0.8f }, { "b_niva", 0.4f },
        { "a_det", 0.3f }, { "f1_typ", 2 }, { "f2_typ", 0 }, { "driv_typ", 1 }, { "driv", 0.2f }, { "amp_s", 1.0f },
        { "poly", 16 }, { "ch_mix", 0.3f }, { "rv_mix", 0.2f },
    };
}
} // namespace

// 16 voices, 7 + 7 unison, both filters, drive, every effect: the heaviest load.
static void BM_SynthWorstCase16Voices (benchmark::State& state) { runChord (state, bench::worstCase(), bench::chordNotes); }
BENCHMARK (BM_SynthWorstCase16Voices)->Unit (benchmark::kMillisecond);

// The heaviest setting: as the worst case, both filters "STEGE" and the drive "VIK".
static void BM_SynthHeaviest16Voices (benchmark::State& state) { runChord (state, bench::heaviestPatch(), bench::chordNotes); }
BENCHMARK (BM_SynthHeaviest16Voices)->Unit (benchmark::kMillisecond);

// A factory program (the argument) with a 16-note chord held, as it comes (16 voices).
static void BM_SynthFactoryProgram16Notes (benchmark::State& state) { runChord (state, {}, bench::chordNotes, (int) state.range (0)); }
BENCHMARK (BM_SynthFactoryProgram16Notes)->Arg (0)->Arg (218)->Unit (benchmark::kMillisecond);

// A typical 8-note chord: chamber A with 3-voice unison, a quiet chamber B, one filter.
static void BM_SynthTypicalChord8 (benchmark::State& state) { runChord (state, typicalPatch(), 8); }
BENCHMARK (BM_SynthTypicalChord8)->Unit (benchmark::kMillisecond);

// The voices alone, 16 of them with the worst-case patch, 512 host samples (1024 at the voice
// rate) per call: the frame with its filters across voices, the same frame with each voice's
// filters alone, and the plain per-sample renderer it all replaced.
namespace
{
enum class VoicePath { lanes, filtersPerVoice, plainPerSample };

void runVoices (benchmark::State& state, VoicePath path)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    for (const auto& [id, value] : bench::worstCase())
        setPlain (processor, id, value);
    processor.prepareToPlay (rate, block);
    vn::Params p;
    processor.paramCache.read (p);
    auto& synth = processor.synth;
    synth.frame->laneFilters = path == VoicePath::lanes;
    vn::Voice* list[vn::numVoices];
    for (int i = 0; i < vn::numVoices; ++i)
    {
        synth.startVoice (p, synth.voices[i], bench::chordNote (i), 0.8f, false, false);
        list[i] = &synth.voices[i];
    }

    float sources[vn::numModSources] = {};
    reference::Cell cells[vn::numVoices];
    std::vector<float> left (2 * block), right (2 * block);
    for (auto _ : state)
    {
        if (path == VoicePath::plainPerSample)
            for (int i = 0; i < vn::numVoices; ++i)
                reference::renderVoice (synth, p, synth.voices[i], cells[i], *synth.bank, sources, 124.0, left.data(), right.data(), 2 * block);
        else
            synth.renderVoices (p, list, vn::numVoices, *synth.bank, sources, 124.0, left.data(), right.data(), 2 * block);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_Voices16WorstCase (benchmark::State& state) { runVoices (state, VoicePath::lanes); }
BENCHMARK (BM_Voices16WorstCase)->Unit (benchmark::kMillisecond);

static void BM_Voices16WorstCaseFiltersPerVoice (benchmark::State& state) { runVoices (state, VoicePath::filtersPerVoice); }
BENCHMARK (BM_Voices16WorstCaseFiltersPerVoice)->Unit (benchmark::kMillisecond);

static void BM_Voices16WorstCasePerSampleReference (benchmark::State& state) { runVoices (state, VoicePath::plainPerSample); }
BENCHMARK (BM_Voices16WorstCasePerSampleReference)->Unit (benchmark::kMillisecond);

// One chamber of seven oscillators over one control sub-block, reading through the blended cycle
// (level 2, 512 samples; argument 1) or both frames (0) with a mirror warp and phase modulation:
// the innermost loops alone, in the build this processor runs.
namespace
{
// The chosen build, or one picked by hand from the kernel table.
void runChamber (benchmark::State& state, std::optional<vn::kernels::Isa> build)
{
    if (build && ! vn::kernels::runs (*build))
    {
        state.SkipWithError ("this processor does not run that build");
        return;
    }
    const auto chamber = build ? vn::kernels::table (*build).chamber : vn::osc::chamber;
    std::vector<float> frame (512), cycle (2 * 512 + 1);
    for (int i = 0; i < 512; ++i)
        frame[(size_t) i] = std::sin (6.2831853f * (float) i / 512.0f);
    vn::osc::blendFrames (frame.data(), frame.data(), 0.0f, 512, cycle.data());
    vn::osc::Chamber c;
    c.n = 7;
    for (int i = 0; i < 7; ++i)
    {
        c.inc[i] = 0.0046f * (1.0f + 0.003f * (float) i);
        c.gainL[i] = c.gainR[i] = 0.3f;
    }
    c.frame0 = c.frame1 = frame.data();
    c.cycle = state.range (0) != 0 ? cycle.data() : nullptr;
    c.size = 512;
    c.warpMode = vn::osc::warpMirror;
    c.warpAmount = 0.4f;
    double phases[7] = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 };
    float pm[32], l[32] = {}, r[32] = {}, sum[32] = {};
    for (int s = 0; s < 32; ++s)
        pm[s] = 0.3f * std::sin (0.2f * (float) s);
    for (auto _ : state)
    {
        chamber (c, phases, 0, phases, pm, 32, l, r, sum);
        benchmark::DoNotOptimize (l);
    }
    state.counters["oscSamples"] = benchmark::Counter ((double) state.iterations() * 7 * 32, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_ChamberSevenOscillators (benchmark::State& state) { runChamber (state, std::nullopt); }
BENCHMARK (BM_ChamberSevenOscillators)->Arg (1)->Arg (0);

// The same in each build: the portable loops, and the vector builds for AVX2 and AVX-512.
static void BM_ChamberSevenOscillatorsPortable (benchmark::State& state) { runChamber (state, vn::kernels::Isa::portable); }
BENCHMARK (BM_ChamberSevenOscillatorsPortable)->Arg (1)->Arg (0);
static void BM_ChamberSevenOscillatorsAvx2 (benchmark::State& state) { runChamber (state, vn::kernels::Isa::avx2); }
BENCHMARK (BM_ChamberSevenOscillatorsAvx2)->Arg (1)->Arg (0);
static void BM_ChamberSevenOscillatorsAvx512 (benchmark::State& state) { runChamber (state, vn::kernels::Isa::avx512); }
BENCHMARK (BM_ChamberSevenOscillatorsAvx512)->Arg (1)->Arg (0);

namespace
{
enum class NoisePath
{
    perVoice, // osc::noise, one voice after the other
    lanes     // osc::noiseVoices of the build
};

/** Sixteen voices' noise over one sub-block, their levels steady (argument 0) or ramping (1): one
    voice at a time, or all at once in a build picked by hand. */
void runNoise (benchmark::State& state, NoisePath path, vn::kernels::Isa build)
{
    if (! vn::kernels::runs (build))
    {
        state.SkipWithError ("this processor does not run that build");
        return;
    }
    constexpr int voices = 16, len = vn::osc::subBlock;
    const bool ramps = state.range (0) != 0;
    vn::osc::Noise states[voices];
    vn::osc::NoiseVoice list[voices];
    alignas (32) float l[voices][len] = {}, r[voices][len] = {};
    for (int i = 0; i < voices; ++i)
    {
        states[i] = { 0x4BB6649Du + 977u * (uint32_t) i, 0.0f, 0.3f, 0.0f, 0.002f };
        const float level = 0.2f + 0.01f * (float) i;
        list[i] = { &states[i], { level, ramps ? level + 0.05f : level, 0, len }, l[i], r[i] };
    }
    const auto noiseVoices = vn::kernels::table (build).noiseVoices;
    for (auto _ : state)
    {
        if (path == NoisePath::lanes)
            noiseVoices (list, voices, len);
        else
            for (const auto& v : list)
                ramps ? vn::osc::noise (*v.state, v.level, len, v.outL, v.outR) : vn::osc::noise (*v.state, v.level.from, len, v.outL, v.outR);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.counters["voiceSamples"] = benchmark::Counter ((double) state.iterations() * voices * len, benchmark::Counter::kIsRate);
}
} // namespace

// Sixteen voices' noise, steady and ramping levels: one voice after the other, and across voices
// in lanes in each build.
static void BM_NoiseSixteenVoicesPerVoice (benchmark::State& state) { runNoise (state, NoisePath::perVoice, vn::kernels::Isa::portable); }
BENCHMARK (BM_NoiseSixteenVoicesPerVoice)->Arg (0)->Arg (1);
static void BM_NoiseSixteenVoicesLanesPortable (benchmark::State& state) { runNoise (state, NoisePath::lanes, vn::kernels::Isa::portable); }
BENCHMARK (BM_NoiseSixteenVoicesLanesPortable)->Arg (0)->Arg (1);
static void BM_NoiseSixteenVoicesLanesAvx2 (benchmark::State& state) { runNoise (state, NoisePath::lanes, vn::kernels::Isa::avx2); }
BENCHMARK (BM_NoiseSixteenVoicesLanesAvx2)->Arg (0)->Arg (1);

// A block of 512 at 48 kHz once the tails of a chord have died, with program 0 and the worst
// case: at rest (argument 1), and rendered in full as before rest existed (0).
namespace
{
void runSilence (benchmark::State& state, const std::map<std::string, float>& patch, int program)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    prepareWith (processor, patch, program);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i) // the chord's lower half
        midi.addEvent (juce::MidiMessage::noteOn (1, bench::chordNote (i), (juce::uint8) bench::chordVelocity), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    for (int i = 0; i < 40; ++i)
        processor.processBlock (buffer, midi);
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, bench::chordNote (i)), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    // Until the tails have died (at most two minutes); the state is then the same either way.
    for (int i = 0; i < (int) (120.0 * rate / block) && ! processor.synth.atRest(); ++i)
        processor.processBlock (buffer, midi);
    if (! processor.synth.atRest())
    {
        state.SkipWithError ("the tails never died");
        return;
    }
    processor.synth.restAllowed = state.range (0) != 0;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
    state.counters["atRest"] = processor.synth.atRest() ? 1.0 : 0.0;
}
} // namespace

static void BM_SynthSilentBlockProgram0 (benchmark::State& state) { runSilence (state, {}, 0); }
BENCHMARK (BM_SynthSilentBlockProgram0)->ArgName ("rest")->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

static void BM_SynthSilentBlockWorstCase (benchmark::State& state) { runSilence (state, bench::worstCase(), 0); }
BENCHMARK (BM_SynthSilentBlockWorstCase)->ArgName ("rest")->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);


// The oversampler around the voices of one 64-sample slice at 48 kHz: the voices' block at 96 kHz
// and the down pass, with the up pass over the slice's silence (0, as before) or without it (1,
// engine/SilentUpBlock.h). The voices' work between is left out.
static void BM_OversamplerSlice (benchmark::State& state)
{
    constexpr int slice = 64;
    juce::dsp::Oversampling<float> oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing ((size_t) slice);
    juce::AudioBuffer<float> work (2, slice);
    juce::dsp::AudioBlock<float> host (work.getArrayOfWritePointers(), 2, (size_t) slice);
    const bool skipUpPass = state.range (0) == 1;
    for (auto _ : state)
    {
        float* channels[2];
        juce::dsp::AudioBlock<float> up;
        if (skipUpPass)
            up = vn::silentUpBlock (oversampler, slice, channels);
        else
        {
            work.clear();
            up = oversampler.processSamplesUp (host);
            up.clear();
        }
        up.getChannelPointer (0)[0] += 1.0f; // an impulse per slice keeps the down pass busy
        oversampler.processSamplesDown (host);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * slice);
}
BENCHMARK (BM_OversamplerSlice)->Arg (0)->Arg (1);

// Entering rest at 192 kHz with the longest delay lines and the biggest reverb: a note, its tails
// dying away, then the first second of rest, in blocks of one slice. The time reported is the
// slowest slice from the last voice's end to a second into the rest (where the look at the lines
// and their zeroing fall), the counter "medianSliceUs" the median of those slices. Slices are
// timed in the thread's own CPU time, so that the system taking the core away is not counted.
namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}
} // namespace

namespace
{
constexpr double highRate = 192000.0;
constexpr int highRateSlice = 256; // one slice at this rate

/** Program 0 with the longest delay, the biggest reverb and the chorus on, prepared at 192 kHz
    in blocks of one slice. */
void prepareLongLines (VindraProcessor& processor)
{
    processor.setCurrentProgram (0);
    for (const auto& [id, value] : std::map<std::string, float> {
             { "dl_mix", 0.5f }, { "dl_aterk", 0.3f }, { "dl_tid", (float) vn::DelayTime::dottedQuarter },
             { "rv_mix", 0.5f }, { "rv_storlek", 1.0f }, { "ch_mix", 0.4f } })
        setPlain (processor, id, value);
    processor.setRateAndBufferSizeDetails (highRate, highRateSlice);
    processor.prepareToPlay (highRate, highRateSlice);
}
} // namespace

static void BM_SynthEnteringRestWorstSlice (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int slice = highRateSlice;
    std::vector<double> times;
    double worst = 0.0;
    for (auto _ : state)
    {
        VindraProcessor processor;
        prepareLongLines (processor);

        juce::AudioBuffer<float> buffer (2, slice);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (buffer, midi);
        midi.clear();

        times.clear();
        int restSlices = 0;
        for (int i = 0; i < (int) (120.0 * highRate / slice) && restSlices < (int) (highRate / slice); ++i)
        {
            const double begin = threadSeconds();
            processor.processBlock (buffer, midi);
            const double seconds = threadSeconds() - begin;
            if (processor.synth.voiceCount.load() == 0)
                times.push_back (seconds);
            restSlices += processor.synth.atRest() ? 1 : 0;
        }
        if (restSlices == 0)
        {
            state.SkipWithError ("the tails never died");
            return;
        }
        const double slowest = *std::max_element (times.begin(), times.end());
        worst = std::max (worst, slowest);
        state.SetIterationTime (slowest);
    }
    std::nth_element (times.begin(), times.begin() + (ptrdiff_t) times.size() / 2, times.end());
    state.counters["medianSliceUs"] = times[times.size() / 2] * 1.0e6;
    state.counters["worstSliceUs"] = worst * 1.0e6;
}
BENCHMARK (BM_SynthEnteringRestWorstSlice)->UseManualTime()->Iterations (3)->Unit (benchmark::kMicrosecond);

// Waking from rest at 192 kHz with the same long lines: a note comes the argument's number of
// slices after the rest began, while the lines are still being zeroed (1 to 64), or once that is
// done (400). Each slice from the note's first on is timed over repeats and its median taken, so
// that a slice another process slowed in one repeat does not count. The time reported is the
// dearest of those medians over the first 400 slices (the wake and the zeroing that goes on after
// it); "soundingSliceUs" is the median of the same note's slices after them, "ratio" the one over
// the other, "wakeSliceUs" the note's first slice. Thread CPU time, as above. The same with rest
// switched off ("Without rest": the note at the same moment, the chain having run all along) shows
// what a note's first slices cost in any case.
namespace
{
void runWake (benchmark::State& state, bool rest)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int slice = highRateSlice, afterWake = 400, sounding = 400;
    const auto restSlicesBefore = (int) state.range (0);
    std::vector<std::vector<double>> atSlice ((size_t) afterWake);
    std::vector<double> steady;
    juce::AudioBuffer<float> buffer (2, slice);
    juce::MidiBuffer midi;
    const auto begin = [&] (VindraProcessor& processor)
    {
        prepareLongLines (processor);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    };

    // The blocks from the first note's end to the second note.
    int blocks = 0;
    {
        VindraProcessor processor;
        begin (processor);
        for (int restSlices = 0; blocks < (int) (120.0 * highRate / slice) && restSlices < restSlicesBefore; ++blocks)
        {
            processor.processBlock (buffer, midi);
            restSlices += processor.synth.atRest() ? 1 : 0;
        }
        if (! processor.synth.atRest())
        {
            state.SkipWithError ("the tails never died");
            return;
        }
    }

    for (auto _ : state)
    {
        VindraProcessor processor;
        begin (processor);
        processor.synth.restAllowed = rest;
        for (int i = 0; i < blocks; ++i)
            processor.processBlock (buffer, midi);

        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        double slowest = 0.0;
        for (int i = 0; i < afterWake + sounding; ++i)
        {
            const double start = threadSeconds();
            processor.processBlock (buffer, midi);
            const double seconds = threadSeconds() - start;
            midi.clear();
            if (i < afterWake)
            {
                atSlice[(size_t) i].push_back (seconds);
                slowest = std::max (slowest, seconds);
            }
            else
                steady.push_back (seconds);
        }
        state.SetIterationTime (slowest);
    }
    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + (ptrdiff_t) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    double dearest = 0.0;
    for (const auto& times : atSlice)
        dearest = std::max (dearest, median (times));
    const double soundingSlice = median (steady);
    state.counters["soundingSliceUs"] = soundingSlice * 1.0e6;
    state.counters["wakeSliceUs"] = median (atSlice[0]) * 1.0e6;
    state.counters["dearestUs"] = dearest * 1.0e6;
    state.counters["ratio"] = dearest / soundingSlice;
}
} // namespace

static void BM_SynthWakeWorstSlice (benchmark::State& state) { runWake (state, true); }
BENCHMARK (BM_SynthWakeWorstSlice)->ArgName ("restSlices")->Arg (1)->Arg (4)->Arg (16)->Arg (64)->Arg (400)->UseManualTime()->Iterations (9)->Unit (benchmark::kMicrosecond);

static void BM_SynthWakeWorstSliceWithoutRest (benchmark::State& state) { runWake (state, false); }
BENCHMARK (BM_SynthWakeWorstSliceWithoutRest)->ArgName ("restSlices")->Arg (4)->UseManualTime()->Iterations (9)->Unit (benchmark::kMicrosecond);
