// The drive shapes eight samples at a time. Built with -mavx2 alone (vindra_instruction_set_sources):
// AVX2 brings no fused multiply-add, so every product and sum rounds as in the portable build.
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/DriveLoops.h"
    #include "engine/KernelBuilds.h"

namespace
{
struct Build
{
};
typedef float V8 __attribute__ ((vector_size (32)));
} // namespace

void vn::kernels::avx2::drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept
{
    driveSteps::loops::run<Build, V8> (s, left, right, n);
}
#endif
