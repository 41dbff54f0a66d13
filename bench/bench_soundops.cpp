#include "core/SoundAudition.h"
#include "core/VindraProcessor.h"

#include <benchmark/benchmark.h>

// The sound operations as the editor calls them on the message thread, listening included: each
// iteration a new seed, so the figures average over results that are heard at once and the few
// that are drawn again or stepped back.
static void BM_Spin (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    const float amount = (float) state.range (0) / 100.0f;
    uint32_t seed = 0;
    for (auto _ : state)
    {
        processor.seedRandom (++seed);
        processor.spin (amount);
    }
}
BENCHMARK (BM_Spin)->Arg (35)->Arg (100)->Unit (benchmark::kMillisecond);

static void BM_RandomiseAll (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    uint32_t seed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.applyPreset ((int) (seed % 297));
        processor.seedRandom (++seed);
        state.ResumeTiming();
        processor.randomise ("allt");
    }
}
BENCHMARK (BM_RandomiseAll)->Unit (benchmark::kMillisecond);

// The longest a single listening takes: a sound that is never heard renders its whole second.
static void BM_ListenToASilentSound (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    vn::Params params;
    processor.paramCache.read (params);
    params.niva = 0.0f;
    vn::soundops::HeldMiddleC note;
    for (auto _ : state)
        benchmark::DoNotOptimize (note.peak (params, vn::soundops::Audition::threshold));
}
BENCHMARK (BM_ListenToASilentSound)->Unit (benchmark::kMillisecond);
