#include "core/ParameterValues.h"

#include <cstdint>
#include <cstring>

namespace vn
{
float readBack (const juce::RangedAudioParameter& param, float n)
{
    return param.convertFrom0to1 (param.convertTo0to1 (param.convertFrom0to1 (n)));
}

// With a skewed range that round trip does not always return the very same float. It is
// monotonic, so a search over the floats of 0..1 finds a normalised value that does, and a
// restored value then reads back exactly as it was saved.
float normalisedFor (const juce::RangedAudioParameter& param, float plain)
{
    plain = param.getNormalisableRange().snapToLegalValue (plain);
    const float n = param.convertTo0to1 (plain);
    if (readBack (param, n) == plain)
        return n;

    uint32_t lo = 0, hi = 0;
    const float one = 1.0f;
    std::memcpy (&hi, &one, sizeof (hi));
    auto fromBits = [] (uint32_t bits) { float f; std::memcpy (&f, &bits, sizeof (f)); return f; };
    while (lo < hi)
    {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (readBack (param, fromBits (mid)) < plain)
            lo = mid + 1;
        else
            hi = mid;
    }
    return readBack (param, fromBits (lo)) == plain ? fromBits (lo) : n;
}
} // namespace vn
