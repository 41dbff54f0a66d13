#include "engine/FxLimiter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vn::fx
{
void Limiter::prepare (float sr) noexcept
{
    releaseCoef = 1.0f - std::exp (-1.0f / (0.08f * sr));
    attackCoef = 1.0f - std::exp (-1.0f / (0.0004f * sr));
    peakDecay = std::exp (-1.0f / (0.004f * sr));
    ceiling = 0.96605086f; // -0.3 dBFS
    reductionDc.prepare (sr, dcTrimHz);
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (std::begin (bufL), std::end (bufL), 0.0f);
    std::fill (std::begin (bufR), std::end (bufR), 0.0f);
    index = 0;
    holdCount = 0;
    gain = 1.0f;
    heldPeak = 0.0f;
    clearTrim();
}

void Limiter::clearTrim() noexcept
{
    trimOffset = 0.0f;
    trimClearIn = 0;
    reductionDc.reset();
}

void Limiter::clearTrimWhenDrained() noexcept
{
    trimClearIn = lookAhead;
}

bool Limiter::quieterThan (float level) const noexcept
{
    const auto below = [level] (float x) { return std::abs (x) < level; };
    // With nothing held, the gain heads for 1 at the release rate, until a step rounds to nothing.
    const bool gainRests = gain + (1.0f - gain) * releaseCoef == gain;
    return gainRests && below (heldPeak) && below (trimOffset) && reductionDc.quieterThan (level)
           && std::all_of (std::begin (bufL), std::end (bufL), below) && std::all_of (std::begin (bufR), std::end (bufR), below);
}

void Limiter::clear() noexcept
{
    std::fill (std::begin (bufL), std::end (bufL), 0.0f);
    std::fill (std::begin (bufR), std::end (bufR), 0.0f);
    heldPeak = 0.0f;
    holdCount = lookAhead; // a peak of zero meets a held peak of zero and renews the hold
    trimOffset = 0.0f;
    reductionDc.reset();
}

void Limiter::skip (int n) noexcept
{
    index = (index + n) & (lookAhead - 1);
    holdCount = lookAhead;
    if (trimClearIn > 0 && (trimClearIn -= std::min (n, trimClearIn)) == 0)
        clearTrim();
}

void Limiter::process (float* L, float* R, int n) noexcept
{
    // Pieces end where the look-ahead index wraps, wherever the caller's blocks end: the trim
    // settles and the room for its offset is taken there, so the output never hangs on block size.
    // A piece also ends where a clearing of the trim falls due; that changes nothing else.
    for (int start = 0; start < n;)
    {
        int len = std::min (lookAhead - index, n - start);
        if (trimClearIn > 0)
            len = std::min (len, trimClearIn);
        processPiece (L + start, R + start, len);
        start += len;
        if (trimClearIn > 0 && (trimClearIn -= len) == 0)
            clearTrim();
    }
}

void Limiter::processPiece (float* L, float* R, int n) noexcept // n <= lookAhead - index
{
    float dryL[lookAhead], dryR[lookAhead];       // the input of 64 samples earlier
    float limitedL[lookAhead], limitedR[lookAhead]; // the same with the gain on it
    float takenL[lookAhead], takenR[lookAhead];   // what the gain takes off, then its part above the trim
    for (int i = 0; i < n; ++i)
    {
        const float l = L[i], r = R[i];
        const float pk = std::max (std::abs (l), std::abs (r));
        if (pk >= heldPeak)
        {
            holdCount = lookAhead;
            heldPeak = pk;
        }
        else
        {
            holdCount = std::max (holdCount - 1, 0); // kept from running down past zero in long quiet runs
            if (holdCount <= 0)
                heldPeak *= peakDecay;
        }
        const float reach = ceiling - trimOffset; // what the gain may let through, the trim's offset on top
        const float target = heldPeak > reach ? reach / heldPeak : 1.0f;
        gain += (target - gain) * (target < gain ? attackCoef : releaseCoef);

        dryL[i] = bufL[index];
        dryR[i] = bufR[index];
        limitedL[i] = dryL[i] * gain;
        limitedR[i] = dryR[i] * gain;
        takenL[i] = limitedL[i] - dryL[i];
        takenR[i] = limitedR[i] - dryR[i];
        bufL[index] = l;
        bufR[index] = r;
        index = (index + 1) & (lookAhead - 1);
    }

    // Nothing taken off and the trim at rest: its result would be 0 throughout, so it is skipped.
    const bool untouched = reductionDc.isClear()
                           && std::all_of (takenL, takenL + n, [] (float t) { return t == 0.0f; })
                           && std::all_of (takenR, takenR + n, [] (float t) { return t == 0.0f; });
    if (untouched)
    {
        for (int i = 0; i < n; ++i)
        {
            L[i] = std::clamp (limitedL[i], -ceiling, ceiling);
            R[i] = std::clamp (limitedR[i], -ceiling, ceiling);
        }
        if (index == 0)
            trimOffset = 0.0f;
        return;
    }

    reductionDc.filter (takenL, takenR, n);
    const bool pieceEnds = index == 0;
    if (pieceEnds)
        reductionDc.settle();

    // The offset is what the trim kept back of the part taken off; with the gain at 1 both are +0
    // and subtracting +0 leaves every sample (a -0 as well) as it was.
    for (int i = 0; i < n; ++i)
    {
        const float offsetL = (limitedL[i] - dryL[i]) - takenL[i];
        const float offsetR = (limitedR[i] - dryR[i]) - takenR[i];
        L[i] = std::clamp (limitedL[i] - offsetL, -ceiling, ceiling);
        R[i] = std::clamp (limitedR[i] - offsetR, -ceiling, ceiling);
        if (pieceEnds && i == n - 1)
            trimOffset = std::min (std::max (std::abs (offsetL), std::abs (offsetR)), 0.5f * ceiling);
    }
}
} // namespace vn::fx
