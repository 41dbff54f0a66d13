#include "engine/Filter.h"
#include "engine/FilterLaneBlock.h"
#include "engine/Kernels.h"
#include "engine/Rng.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

// Voice filters at the oversampled rate of a 48 kHz host, driven the way the voice renderer
// drives them: coefficients once per 32-sample sub-block, then the block forms.
namespace
{
constexpr float rate = 96000.0f;
constexpr int subBlock = 32;

void fillNoise (float* l, float* r, int n)
{
    qs::Rng rng;
    for (int i = 0; i < n; ++i)
    {
        l[i] = 2.0f * rng.nextFloat() - 1.0f;
        r[i] = 2.0f * rng.nextFloat() - 1.0f;
    }
}

// One filter of the type given as the argument, a sub-block per iteration through `run`.
template <typename Run>
void filterBench (benchmark::State& state, Run&& run)
{
    const auto type = (vn::FilterType) state.range (0);
    vn::Filter f;
    f.prepare (rate);
    float l[subBlock], r[subBlock];
    fillNoise (l, r, subBlock);
    float cutoff = 500.0f;
    for (auto _ : state)
    {
        cutoff = cutoff > 8000.0f ? 500.0f : cutoff * 1.01f;
        f.set (type, cutoff, 0.6f);
        run (f, l, r);
        benchmark::DoNotOptimize (l);
        for (int i = 0; i < subBlock; ++i) // keep the input audible, not decayed to zero
        {
            l[i] = l[i] * 0.5f + 0.25f;
            r[i] = r[i] * 0.5f - 0.25f;
        }
    }
    state.SetItemsProcessed (state.iterations() * subBlock);
    state.SetLabel ("stereo samples");
}

// The block form: stereo samples per second.
void BM_FilterBlock (benchmark::State& state)
{
    filterBench (state, [] (vn::Filter& f, float* l, float* r) { f.process (l, r, subBlock); });
}
BENCHMARK (BM_FilterBlock)->DenseRange (0, 8);

// The same through per-sample ticks, for comparison.
void BM_FilterTick (benchmark::State& state)
{
    filterBench (state, [] (vn::Filter& f, float* l, float* r)
    {
        for (int i = 0; i < subBlock; ++i)
        {
            l[i] = f.tick (0, l[i]);
            r[i] = f.tick (1, r[i]);
        }
    });
}
BENCHMARK (BM_FilterTick)->DenseRange (0, 8);

// 16 voices, two filters each (types 1 and 2 of the arguments; the third is the routing), plus
// drive: one second of 96 kHz audio per iteration; the reported time is the filter stage's share
// of one second of a 48 kHz host. The cases: each laned type alone (filter 2 "AV") and in pairs,
// a laned type with the comb, and the pairs the factory programs use most.
void stageCases (benchmark::internal::Benchmark* b)
{
    const int series = (int) vn::FilterRouting::series, parallel = (int) vn::FilterRouting::parallel;
    for (int type : { 1, 2, 3, 4, 5, 6, 8 })
        b->Args ({ type, 0, series });
    b->Args ({ 1, 4, series })->Args ({ 2, 5, series })->Args ({ 6, 6, series })->Args ({ 8, 7, series })->Args ({ 2, 8, series });
    b->Args ({ 6, 2, series })->Args ({ 6, 2, parallel })->Args ({ 2, 3, parallel });
    b->Unit (benchmark::kMillisecond);
}

struct StageInput
{
    vn::FilterType type1, type2;
    vn::FilterRouting routing;

    explicit StageInput (const benchmark::State& state)
        : type1 ((vn::FilterType) state.range (0)), type2 ((vn::FilterType) state.range (1)), routing ((vn::FilterRouting) state.range (2))
    {
    }
    static float sample (int start, int i, int v) { return (float) ((start + i + v) & 63) * (1.0f / 32.0f) - 1.0f; }
    void set (vn::Filter& f1, vn::Filter& f2, int v) const
    {
        f1.set (type1, 300.0f + 50.0f * (float) v, 0.7f);
        f2.set (type2, 2000.0f + 10.0f * (float) v, 0.3f);
    }
};

// Each voice's filters alone, one voice after the other.
void BM_SixteenVoiceFilterStage (benchmark::State& state)
{
    const StageInput in (state);
    std::vector<vn::Filter> filters (32);
    for (auto& f : filters)
        f.prepare (rate);
    float l[subBlock], r[subBlock];
    for (auto _ : state)
    {
        for (int start = 0; start < (int) rate; start += subBlock)
            for (int v = 0; v < 16; ++v)
            {
                for (int i = 0; i < subBlock; ++i)
                {
                    l[i] = StageInput::sample (start, i, v);
                    r[i] = -l[i];
                }
                auto& f1 = filters[(size_t) (2 * v)];
                auto& f2 = filters[(size_t) (2 * v + 1)];
                in.set (f1, f2, v);
                vn::processFilterPair (f1, f2, in.routing, l, r, subBlock);
                vn::processDrive (vn::DriveShape::tube, 0.5f, l, r, subBlock);
                benchmark::DoNotOptimize (l);
            }
    }
}
BENCHMARK (BM_SixteenVoiceFilterStage)->Apply (stageCases);

// Which lanes the stage runs in: those the build chose (a second filter riding along in lanes
// the first moved the samples into, or not), every type that has them, or none.
enum class LaneUse
{
    chosen,
    chosenNoneRidingAlong,
    everyType,
    none
};

// The same stage as the voice frame runs it, all 16 voices at once (drive per voice as before),
// in the build the kernel table holds or in one picked by hand.
void BM_SixteenVoiceFilterStageBuild (benchmark::State& state, std::optional<vn::kernels::Isa> build, LaneUse use)
{
    if (build && ! vn::kernels::runs (*build))
    {
        state.SkipWithError ("this processor does not run that build");
        return;
    }
    vn::filterLanes::Kernels kernels = *vn::kernels::table (build.value_or (vn::kernels::active().isa)).filterLanes;
    for (int t = 0; t < vn::numFilterTypes; ++t)
        switch (use)
        {
            case LaneUse::chosen: break;
            case LaneUse::chosenNoneRidingAlong: kernels.lanes[t] = kernels.run[t]; break;
            case LaneUse::everyType: kernels.run[t] = kernels.lanes[t]; break;
            case LaneUse::none: kernels.run[t] = kernels.lanes[t] = nullptr; break;
        }

    const StageInput in (state);
    std::vector<vn::Filter> filters (32);
    for (auto& f : filters)
        f.prepare (rate);
    alignas (32) float l[16][subBlock], r[16][subBlock], l2[16][subBlock], r2[16][subBlock];
    vn::Filter* first[16];
    vn::Filter* second[16];
    float* left[16];
    float* right[16];
    float* left2[16];
    float* right2[16];
    for (int v = 0; v < 16; ++v)
    {
        first[v] = &filters[(size_t) (2 * v)];
        second[v] = &filters[(size_t) (2 * v + 1)];
        left[v] = l[v];
        right[v] = r[v];
        left2[v] = l2[v];
        right2[v] = r2[v];
    }
    for (auto _ : state)
    {
        for (int start = 0; start < (int) rate; start += subBlock)
        {
            for (int v = 0; v < 16; ++v)
            {
                for (int i = 0; i < subBlock; ++i)
                {
                    l[v][i] = StageInput::sample (start, i, v);
                    r[v][i] = -l[v][i];
                }
                in.set (*first[v], *second[v], v);
            }
            vn::filterLanes::processPair (kernels, first, second, 16, in.routing, left, right, left2, right2, subBlock);
            for (int v = 0; v < 16; ++v)
                vn::processDrive (vn::DriveShape::tube, 0.5f, l[v], r[v], subBlock);
            benchmark::DoNotOptimize (l);
        }
    }
    state.SetLabel (vn::kernels::name (build.value_or (vn::kernels::active().isa)));
}

// The build this processor runs, with its choice of lanes.
void BM_SixteenVoiceFilterStageLanes (benchmark::State& state) { BM_SixteenVoiceFilterStageBuild (state, std::nullopt, LaneUse::chosen); }
BENCHMARK (BM_SixteenVoiceFilterStageLanes)->Apply (stageCases);

// Each build by hand (AVX-512 runs AVX2's lanes): every type in lanes against none, which is what
// each build's choice of lanes rests on, and the choice itself.
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, portableEveryTypeInLanes, vn::kernels::Isa::portable, LaneUse::everyType)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, portableNoLanes, vn::kernels::Isa::portable, LaneUse::none)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, portableChosen, vn::kernels::Isa::portable, LaneUse::chosen)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, portableChosenNoneRidingAlong, vn::kernels::Isa::portable, LaneUse::chosenNoneRidingAlong)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, avx2EveryTypeInLanes, vn::kernels::Isa::avx2, LaneUse::everyType)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, avx2NoLanes, vn::kernels::Isa::avx2, LaneUse::none)->Apply (stageCases);
BENCHMARK_CAPTURE (BM_SixteenVoiceFilterStageBuild, avx2Chosen, vn::kernels::Isa::avx2, LaneUse::chosen)->Apply (stageCases);

void BM_Drive (benchmark::State& state)
{
    const auto shape = (vn::DriveShape) state.range (0);
    float l[subBlock], r[subBlock];
    fillNoise (l, r, subBlock);
    for (auto _ : state)
    {
        vn::processDrive (shape, 0.6f, l, r, subBlock);
        benchmark::DoNotOptimize (l);
        for (int i = 0; i < subBlock; ++i)
        {
            l[i] = -l[i];
            r[i] = -r[i];
        }
    }
    state.SetItemsProcessed (state.iterations() * subBlock);
}
BENCHMARK (BM_Drive)->DenseRange (1, 4);

// A voice start clears both filters; with nothing written into the combs that is a few
// dozen floats, not the whole rings.
void BM_FilterResetUnwritten (benchmark::State& state)
{
    vn::Filter f;
    f.prepare (rate);
    for (auto _ : state)
    {
        f.reset();
        benchmark::DoNotOptimize (f);
    }
}
BENCHMARK (BM_FilterResetUnwritten);

// After a full ring of comb use the clear covers what was written.
void BM_FilterResetAfterComb (benchmark::State& state)
{
    vn::Filter f;
    f.prepare (rate);
    f.set (vn::FilterType::comb, 100.0f, 0.5f);
    std::vector<float> l (8192, 0.1f), r (8192, 0.1f);
    for (auto _ : state)
    {
        state.PauseTiming();
        f.process (l.data(), r.data(), (int) l.size());
        state.ResumeTiming();
        f.reset();
        benchmark::DoNotOptimize (f);
    }
}
BENCHMARK (BM_FilterResetAfterComb);
} // namespace
