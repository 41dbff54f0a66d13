#include "Kernels.h"

#include "engine/KernelBuilds.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vn::kernels
{
namespace
{
    constexpr Table tables[] = {
        { Isa::portable, &portable::chamber, &portable::blendFrames, &portable::hubWave, &portable::filterLanes,
          &portable::noiseVoices, &portable::drive },
#if defined(__x86_64__) || defined(__i386__)
        { Isa::avx2, &avx2::chamber, &avx2::blendFrames, &avx2::hubWave, &avx2::filterLanes, &avx2::noiseVoices,
          &avx2::drive },
        { Isa::avx512, &avx512::chamber, &avx512::blendFrames, &avx512::hubWave, &avx2::filterLanes, &avx2::noiseVoices,
          &avx512::drive },
#endif
    };
    constexpr int numTables = (int) (sizeof (tables) / sizeof (tables[0]));
    static_assert (tables[numTables - 1].isa == (Isa) (numTables - 1), "each build at its own place");

    /** The build VINDRA_ISA asks for where the processor runs it, else the widest it runs; a
        value that is not followed is told once, here, as the library loads. */
    Isa chooseAtStart() noexcept
    {
        const char* asked = std::getenv ("VINDRA_ISA");
        const auto choice = chooseIsa (asked, runs);
        try
        {
            if (const auto report = choiceReport (choice, asked); ! report.empty())
                std::fputs (report.c_str(), stderr);
        }
        catch (...) {} // no memory for the message: the build is chosen all the same
        return choice.isa;
    }

    // Starts at the portable build, so that anything called while libraries load is served.
    std::atomic<const Table*> current { &tables[0] };
    [[maybe_unused]] const bool chosen = use (chooseAtStart());
} // namespace

bool runs (Isa isa) noexcept
{
    return (int) isa < numTables && processorRuns (isa);
}

const Table& table (Isa isa) noexcept
{
    return tables[(int) isa < numTables ? (int) isa : 0];
}

const Table& active() noexcept
{
    return *current.load (std::memory_order_relaxed);
}

bool use (Isa isa) noexcept
{
    if (! runs (isa))
        return false;
    current.store (&table (isa), std::memory_order_relaxed);
    return true;
}

Scoped::Scoped (Isa isa) noexcept : before (active().isa), ok (use (isa)) {}

Scoped::~Scoped() { use (before); }
} // namespace vn::kernels
