// The voices' noise: the call through the kernel table, and the portable build of its loop. That
// build keeps eight-lane values in pairs of 128-bit registers; they never cross a call (everything
// in the loop is always inlined), so the ABI the compiler warns about is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/KernelBuilds.h"
#include "engine/Kernels.h"
#include "engine/NoiseLaneLoop.h"

namespace vn::osc
{
void noiseVoices (const NoiseVoice* voices, int count, int len) noexcept
{
    kernels::active().noiseVoices (voices, count, len);
}
} // namespace vn::osc

namespace
{
struct Build
{
};
} // namespace

void vn::kernels::portable::noiseVoices (const osc::NoiseVoice* voices, int count, int len) noexcept
{
    noiseLanes::loops::run<Build> (voices, count, len);
}
