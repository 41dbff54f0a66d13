/*
 * Steps the amplitude envelope once per sample and writes each level into `levels`. It uses the
 * envLaw formulas with the same steps as stepEnvelope. Each state runs as one stretch with its
 * coefficient worked out once, and the loop goes on until len samples are written. The state
 * carries across calls in `e`, and the level is written back at the end.
 */
#include "OscAmpEnvelope.h"

#include <cmath>

namespace vn::osc
{
void ampEnvelope (Env& e, const Params::Envelope& p, int len, float* levels) noexcept
{
    const float dt = 1.0f / e.sampleRate;
    // A local copy that is stored into e.level only after the last sample.
    float level = e.level;
    int s = 0;

    // Each stretch runs until its state changes; the sample that changes it is written before
    // the next stretch starts, so every sample takes exactly one step.
    while (s < len)
    {
        switch (e.state)
        {
            case envState::attack:
            {
                const float rate = envLaw::attackRate (dt, p.a);
                while (s < len)
                {
                    // The slope depends on the level, so only the rate is hoisted.
                    level += rate * envLaw::attackSlope (level);
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        e.state = envState::decay;
                        // The sample that crosses 1 is written before the break; the decay stretch
                        // then starts at the next sample.
                        levels[s++] = level;
                        break;
                    }
                    levels[s++] = level;
                }
                break;
            }
            case envState::decay:
            {
                const float c = envLaw::decayCoefficient (dt, p.d);
                while (s < len)
                {
                    level += c * (p.s - level);
                    if (std::fabs (level - p.s) < envLaw::sustainReached)
                    {
                        level = p.s;
                        // With loop set, the decay goes straight on to release and never rests in
                        // sustain.
                        e.state = p.loop ? envState::release : envState::sustain;
                        levels[s++] = level;
                        break;
                    }
                    levels[s++] = level;
                }
                break;
            }
            case envState::sustain:
                level = p.s;
                // Sustain never changes state, so it fills the rest of the block and the outer
                // loop ends.
                for (; s < len; ++s)
                    levels[s] = level;
                break;
            case envState::release:
            {
                const float c = envLaw::releaseCoefficient (dt, p.r);
                while (s < len)
                {
                    level += c * (0.0f - level);
                    if (level < envLaw::releaseEnd)
                    {
                        level = 0.0f;
                        // With loop set, the next stretch starts the attack again from 0.
                        e.state = p.loop ? envState::attack : envState::idle;
                        levels[s++] = level;
                        break;
                    }
                    levels[s++] = level;
                }
                break;
            }
            default:
                // Idle and any other state give silence for the rest of the block.
                level = 0.0f;
                for (; s < len; ++s)
                    levels[s] = level;
                break;
        }
    }
    e.level = level;
}
} // namespace vn::osc
