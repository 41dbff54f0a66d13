// The kernel table: which build runs, and picking one by hand.

#include "engine/Kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using vn::kernels::Isa;

TEST (Kernels, TheWidestBuildTheProcessorRunsIsChosenAtStart)
{
    if (std::getenv ("VINDRA_ISA") != nullptr)
        GTEST_SKIP() << "VINDRA_ISA picks the build";
    Isa widest = Isa::portable;
    for (const auto isa : vn::kernels::allIsas)
        if (vn::kernels::runs (isa))
            widest = isa;
    EXPECT_EQ (vn::kernels::active().isa, widest) << vn::kernels::name (vn::kernels::active().isa) << " runs";
}

TEST (Kernels, ABuildPickedByHandHoldsUntilItsScopeEnds)
{
    const Isa chosen = vn::kernels::active().isa;
    for (const auto isa : vn::kernels::allIsas)
    {
        {
            const vn::kernels::Scoped use (isa);
            EXPECT_EQ (use.engaged(), vn::kernels::runs (isa)) << vn::kernels::name (isa);
            EXPECT_EQ (vn::kernels::active().isa, use.engaged() ? isa : chosen) << vn::kernels::name (isa);
            if (use.engaged())
            {
                EXPECT_EQ (&vn::kernels::active(), &vn::kernels::table (isa));
            }
        }
        EXPECT_EQ (vn::kernels::active().isa, chosen) << vn::kernels::name (isa);
    }
    EXPECT_TRUE (vn::kernels::runs (Isa::portable));
}
} // namespace
