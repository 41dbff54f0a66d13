/*
 * Times one 512-sample stereo chunk through the effect chain at 48 kHz, with the chorus, delay and
 * reverb mixes all zero (arg 0) or all set (arg 1); the same noise chunk goes in on every
 * iteration.
 */
#include "engine/Effects.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace
{
// One 512-sample chunk through the chain at 48 kHz; arg 0: limiter only, arg 1: every effect on.
void BM_FxChainChunk (benchmark::State& state)
{
    // Flushes denormals so decaying tails do not slow the timed loop.
    juce::ScopedNoDenormals noDenormals;
    constexpr int n = 512;
    vn::FxChain fx;
    fx.prepare (48000.0f);
    vn::Params p;
    const bool all = state.range (0) != 0;
    p.ch_mix = all ? 0.5f : 0.0f;
    p.dl_mix = all ? 0.4f : 0.0f;
    p.rv_mix = all ? 0.3f : 0.0f;

    std::vector<float> inL (n), inR (n), outL (n), outR (n);
    // Seed 1 gives every run the same input.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    for (int i = 0; i < n; ++i)
    {
        inL[(size_t) i] = u (rng);
        inR[(size_t) i] = u (rng);
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (fx.process (p, nullptr, 120.0, inL.data(), inR.data(), outL.data(), outR.data(), n));
        benchmark::ClobberMemory();
    }
    // Items are samples per channel, so the rate reads as stereo samples per second.
    state.SetItemsProcessed (state.iterations() * n);
}
} // namespace
BENCHMARK (BM_FxChainChunk)->Arg (0)->Arg (1);
