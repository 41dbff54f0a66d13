#include "Kernels.h"

#include "engine/KernelBuilds.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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

    bool processorRuns (Isa isa) noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
        switch (isa)
        {
            case Isa::portable: return true;
            case Isa::avx2: return avx2;
            // The system must save the wider registers too, which the check includes.
            case Isa::avx512: return avx2 && __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512dq") != 0;
        }
        return false;
#else
        return isa == Isa::portable;
#endif
    }

    /** The widest build the processor runs, or the one VINDRA_ISA names where it runs. */
    Isa chooseAtStart() noexcept
    {
        if (const char* asked = std::getenv ("VINDRA_ISA"))
            for (const Isa isa : allIsas)
                if (std::strcmp (asked, name (isa)) == 0 && runs (isa))
                    return isa;
        Isa widest = Isa::portable;
        for (const Isa isa : allIsas)
            if (runs (isa))
                widest = isa;
        return widest;
    }

    // Starts at the portable build, so that anything called while libraries load is served.
    std::atomic<const Table*> current { &tables[0] };
    [[maybe_unused]] const bool chosen = use (chooseAtStart());
} // namespace

const char* name (Isa isa) noexcept
{
    switch (isa)
    {
        case Isa::portable: return "portable";
        case Isa::avx2: return "avx2";
        case Isa::avx512: return "avx512";
    }
    return "?";
}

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
