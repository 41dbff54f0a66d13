// The drive's portable build and its entry: the shape's constants are set up here, once per
// block, and every build's loop runs them (Kernels.h).
#include "engine/DriveLoops.h"
#include "engine/KernelBuilds.h"
#include "engine/Kernels.h"

#include <cmath>

namespace vn
{
namespace
{
struct Build
{
};
// SSE2 on every x86-64 processor; elsewhere the compiler splits it into what the target has.
typedef float V4 __attribute__ ((vector_size (16)));
} // namespace

driveSteps::Setting driveSteps::settingAt (DriveShape shape, float a) noexcept
{
    Setting s;
    s.shape = shape;
    switch (shape)
    {
        case DriveShape::tube:
        {
            const float g = 9.0f * a + 1.0f;
            s.tube = { g, 0.15f * a, std::sqrt (g) };
            break;
        }
        case DriveShape::fold: s.fold = { 6.0f * a + 1.0f }; break;
        case DriveShape::crush: s.crush = { 2.0f * a + 1.0f, std::exp2 (12.0f - 9.0f * a) }; break;
        case DriveShape::rectify: s.rectify = { a }; break;
        case DriveShape::off: break;
    }
    return s;
}

void kernels::portable::drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept
{
    driveSteps::loops::run<Build, V4> (s, left, right, n);
}

void processDrive (DriveShape shape, float amount, float* left, float* right, int n) noexcept
{
    if (! (amount > 0.0001f) || n <= 0 || shape == DriveShape::off)
        return;
    kernels::active().drive (driveSteps::settingAt (shape, std::fmin (amount, 1.0f)), left, right, n);
}
} // namespace vn
