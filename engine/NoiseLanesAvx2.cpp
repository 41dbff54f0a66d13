// The voices' noise in 256-bit registers, eight voices per vector; the AVX-512 build runs this one
// too. Built with -mavx2 alone (vindra_instruction_set_sources): no fused multiply-add, so every
// product and sum rounds as in the portable build.
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/KernelBuilds.h"
    #include "engine/NoiseLaneLoop.h"

namespace
{
struct Build
{
};
} // namespace

void vn::kernels::avx2::noiseVoices (const vn::osc::NoiseVoice* voices, int count, int len) noexcept
{
    vn::noiseLanes::loops::run<Build> (voices, count, len);
}
#endif
