#pragma once

#include "engine/Kernels.h"

#include <cstdio>
#include <vector>

/** Every build of the kernel table that this processor runs, the portable one first; prints why
    each other build is not compared here. */
inline std::vector<vn::kernels::Isa> buildsThisProcessorRuns()
{
    std::vector<vn::kernels::Isa> builds;
    for (const auto isa : vn::kernels::allIsas)
        if (vn::kernels::runs (isa))
            builds.push_back (isa);
        else
            std::printf ("this processor does not run the %s build: it is not compared\n", vn::kernels::name (isa));
    return builds;
}
