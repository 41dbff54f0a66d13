// The context Google Benchmark prints before the results names the vector build the engine runs
// (VINDRA_ISA may pick another one), so that a table of figures says which build made them.

#include "engine/Kernels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Worked out by the engine's own rule rather than read from the kernel table: static objects of
// different files start in no set order, so the table may not have been chosen yet.
[[maybe_unused]] const bool buildInContext = []
{
    benchmark::AddCustomContext ("vindra_vector_build",
                                 vn::kernels::name (vn::kernels::chooseIsa (std::getenv ("VINDRA_ISA"), vn::kernels::runs).isa));
    return true;
}();
} // namespace
