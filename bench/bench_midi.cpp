/*
 * Compares a 48 kHz, 512-sample block that restarts a 16-note chord with one that only renders the
 * held voices. runBlocks sets up one processor, plays the chord once so both cases start with
 * voices sounding, then times blocks with the chord again or with no events.
 */
#include "core/VindraProcessor.h"

#include <benchmark/benchmark.h>

// Cost of starting voices: a block that starts a 16-note chord from idle (every voice's filters
// cleared) against a block that only renders the same 16 voices.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void runBlocks (benchmark::State& state, bool restartChord)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    // Each parameter is set to its top normalized value; an id the state lacks is skipped.
    for (const char* id : { "amp_s", "poly" })
        if (auto* param = processor.apvts.getParameter (id))
            param->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer chord;
    // CC 123 (all notes off in MIDI) sits at sample 0 with the notes, so each replay first
    // releases what is held.
    chord.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    for (int i = 0; i < 16; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * i, (juce::uint8) 100), 0);
    processor.processBlock (buffer, chord);

    juce::MidiBuffer none;
    for (auto _ : state)
    {
        processor.processBlock (buffer, restartChord ? chord : none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // Read after the last timed block, this shows how many voices were left sounding.
    state.counters["voices"] = (double) processor.synth.voiceCount.load();
}
} // namespace

static void BM_BlockStarting16Voices (benchmark::State& state) { runBlocks (state, true); }
BENCHMARK (BM_BlockStarting16Voices)->Unit (benchmark::kMicrosecond);

static void BM_BlockHolding16Voices (benchmark::State& state) { runBlocks (state, false); }
BENCHMARK (BM_BlockHolding16Voices)->Unit (benchmark::kMicrosecond);
