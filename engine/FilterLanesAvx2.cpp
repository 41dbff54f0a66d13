// The laned voice filters in 256-bit registers. Built with -mavx2 alone (vindra_instruction_set_sources):
// AVX2 brings no fused multiply-add, so every product and sum rounds as in the portable build.
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/FilterLaneLoops.h"
    #include "engine/KernelBuilds.h"

namespace
{
// Every type that has lanes runs in them: even alone, the cheapest ("LP 12", one section) runs
// the sixteen-voice stage with drive in 12.7 ms in lanes against 17.9 per voice; "STEGE" 15.1
// against 59.0.
struct Build
{
    static constexpr bool inLanes (vn::FilterType) noexcept { return true; }
};
} // namespace

const vn::filterLanes::Kernels vn::kernels::avx2::filterLanes = vn::filterLanes::loops::kernels<Build>();
#endif
