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
