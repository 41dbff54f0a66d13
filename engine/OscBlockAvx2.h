#pragma once

#include "engine/OscBlock.h"

// The chamber written out in AVX2 vectors: eight samples per vector, every oscillator of the
// chamber summed into the same registers before they go back to memory. Each sample sees the
// operations of the portable loops in the same order (no fused multiply-add), so both give the
// same bits; osc::chamber calls this one where the processor runs AVX2.
namespace vn::osc::avx2
{
/** True when this build contains the AVX2 chamber (x86 only). */
bool available() noexcept;

/** As osc::chamber; call only where the processor runs AVX2. */
void chamber (const Chamber& c, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;
} // namespace vn::osc::avx2
