// The drive shapes sixteen samples at a time. Compiled with -mavx2 -mavx512f -mavx512dq
// (vindra_instruction_set_sources; -ffp-contract=off keeps every product and sum rounded on its
// own, as in the portable build). Called only where the processor runs AVX-512 (Kernels.h).
#if defined(__x86_64__) || defined(__i386__)
    #include "engine/DriveLoops.h"
    #include "engine/KernelBuilds.h"

namespace
{
struct Build
{
};
typedef float V16 __attribute__ ((vector_size (64)));
} // namespace

void vn::kernels::avx512::drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept
{
    driveSteps::loops::run<Build, V16> (s, left, right, n);
}
#endif
