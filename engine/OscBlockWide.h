#pragma once

#include "engine/OscBlock.h"

// The chamber written out in vector instructions for x86: the table positions of every
// oscillator first (AVX2, or AVX-512 where the processor has it: twice the lanes), then the
// table reads, eight samples at a time, every oscillator of the chamber summed into the same
// registers before they go back to memory. Each sample sees the operations of the portable loops
// in the same order (no fused multiply-add), so every build gives the same bits.
namespace vn::osc::wide
{
enum class Isa
{
    avx2,
    avx512
};

/** True when this build contains the chamber for isa (x86 builds contain both). */
bool built (Isa isa) noexcept;

/** As osc::chamber; call only where built (isa) and the processor runs isa. */
void chamber (Isa isa, const Chamber& c, const double* start, int done, double* phases, const float* pm, int len,
              float* outL, float* outR, float* sum) noexcept;

/** As osc::blendFrames; call only where built (isa) and the processor runs isa. */
void blendFrames (Isa isa, const float* frame0, const float* frame1, float mix, int size, float* cycle) noexcept;

/** The hub's sine over len samples (done + len at most subBlock) of the phases start + (done + s
    + 1) x step, as hub() writes them, sixteen samples a vector; call only where built
    (Isa::avx512) and the processor runs AVX-512. */
void hubWaveAvx512 (double start, double step, int done, int len, float* out) noexcept;
} // namespace vn::osc::wide
