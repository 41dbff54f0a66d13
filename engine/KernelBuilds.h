#pragma once

// What each instruction set's build defines; Kernels.cpp gathers them into tables. The portable
// build is in OscBlock.cpp and FilterLanes.cpp, the AVX2 one in OscLanesAvx2.cpp and
// FilterLanesAvx2.cpp, the AVX-512 one in OscLanesAvx512.cpp.
#include "engine/DriveSteps.h"
#include "engine/FilterLaneBlock.h"
#include "engine/OscBlock.h"

namespace vn::kernels::portable
{
void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
void hubWave (double start, double step, int done, int len, float* out) noexcept;
extern const filterLanes::Kernels filterLanes;
void drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
} // namespace vn::kernels::portable

#if defined(__x86_64__) || defined(__i386__)
namespace vn::kernels::avx2
{
void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
void hubWave (double start, double step, int done, int len, float* out) noexcept;
extern const filterLanes::Kernels filterLanes;
void drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
} // namespace vn::kernels::avx2

// The filters' lanes are eight wide: the AVX-512 build runs AVX2's.
namespace vn::kernels::avx512
{
void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
void hubWave (double start, double step, int done, int len, float* out) noexcept;
void drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
} // namespace vn::kernels::avx512
#endif
