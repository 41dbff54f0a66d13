#include "Filter.h"

// Placeholder filter: passes the signal until the filter types land.
namespace vn
{
void Filter::prepare (float rate)
{
    sampleRate = rate;
    reset();
}

void Filter::set (int newType, float, float) noexcept { type = newType; }
float Filter::tick (int, float x) noexcept { return x; }
void Filter::process (float*, float*, int) noexcept {}

void Filter::reset() noexcept
{
    for (auto& s : svf)
        s.clear();
}

void processFilterPair (Filter&, Filter&, int, float*, float*, int) noexcept {}
void processDrive (int, float, float*, float*, int) noexcept {}
} // namespace vn
