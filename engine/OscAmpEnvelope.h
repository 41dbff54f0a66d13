#pragma once

#include "engine/Modulation.h"

namespace vn::osc
{
/** The amplitude envelope stepped once per sample over len samples (dt = 1 / its rate), writing
    the level after each step into `levels`. Gives exactly the per-sample steps of stepEnvelope;
    the decay and release coefficients are worked out once per stretch instead of every sample. */
void ampEnvelope (Env& e, const Params::Envelope& p, int len, float* levels) noexcept;
} // namespace vn::osc
