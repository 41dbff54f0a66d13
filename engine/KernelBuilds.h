#pragma once

// What each instruction set's build defines; Kernels.cpp gathers them into tables. The portable
// build is in OscBlock.cpp, FilterLanes.cpp, NoiseLanes.cpp and Drive.cpp, the AVX2 one in
// OscLanesAvx2.cpp, FilterLanesAvx2.cpp, NoiseLanesAvx2.cpp and DriveAvx2.cpp, the AVX-512 one in
// OscLanesAvx512.cpp and DriveAvx512.cpp (its filter and noise lanes are AVX2's: those recursions
// wait on latency, not on width).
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
void noiseVoices (const osc::NoiseVoice* voices, int count, int len) noexcept;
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
void noiseVoices (const osc::NoiseVoice* voices, int count, int len) noexcept;
void drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
} // namespace vn::kernels::avx2

// The filter and noise lanes are eight wide: the AVX-512 build runs AVX2's.
namespace vn::kernels::avx512
{
void chamber (const osc::Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;
void blendFrames (const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;
void hubWave (double start, double step, int done, int len, float* out) noexcept;
void drive (const driveSteps::Setting& s, float* left, float* right, int n) noexcept;
} // namespace vn::kernels::avx512
#endif
