#include "core/VindraProcessor.h"

#include <benchmark/benchmark.h>

// The per-block parameter copy: one pass over 156 raw values.
static void BM_ParamCacheRead (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VindraProcessor processor;
    vn::Params p;
    for (auto _ : state)
    {
        processor.paramCache.read (p);
        benchmark::DoNotOptimize (p);
    }
}
BENCHMARK (BM_ParamCacheRead);
