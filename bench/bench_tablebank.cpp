#include "engine/TableBank.h"

#include <benchmark/benchmark.h>

// The whole bank build the first instance pays for: 24 tables x 64 frames, one recipe, one forward
// and ten inverse transforms per frame, and the normalisation.
static void BM_TableBankBuild (benchmark::State& state)
{
    for (auto _ : state)
    {
        vn::TableBank bank;
        benchmark::DoNotOptimize (bank.tables[23].data.data());
    }
}
BENCHMARK (BM_TableBankBuild)->Unit (benchmark::kMillisecond)->UseRealTime();

// What the first instance of the plug-in waits for before it can play: the processor, its
// preparation at 48 kHz, and with it the bank (built anew each time, no instance holding it).
#include "core/VindraProcessor.h"

static void BM_FirstInstanceStartUp (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        VindraProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        benchmark::DoNotOptimize (processor.synth.bank.get());
    }
}
BENCHMARK (BM_FirstInstanceStartUp)->Unit (benchmark::kMillisecond)->UseRealTime();
