#include "ParamCache.h"

#include "ParamLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace vn
{
juce::StringArray ParamCache::canonicalIds()
{
    // The layout states the order once; read() below takes the fields in that same order.
    juce::StringArray out;
    for (const auto& param : createParameters())
        out.add (param->getParameterID());
    return out;
}

ParamCache::~ParamCache()
{
    if (following)
        for (auto& id : ids)
            tree->removeParameterListener (id, &moveCount);
}

void ParamCache::followMoves()
{
    if (tree == nullptr || following)
        return;
    for (auto& id : ids)
        tree->addParameterListener (id, &moveCount);
    following = true;
}

void ParamCache::buildIds()
{
    ids = canonicalIds();
    raw.clear();
    rangeStart.clear();
    intLow.clear();
    intHigh.clear();
    for (auto& id : ids)
    {
        auto it = rawById.find (id);
        // Every id names a layout parameter by construction; an unknown one reads a constant 0.
        raw.push_back (it != rawById.end() ? it->second : const_cast<std::atomic<float>*> (&fallback));

        float start = 0.0f;
        int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
        if (tree != nullptr)
            if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (tree->getParameter (id)))
            {
                const auto& range = param->getNormalisableRange();
                start = range.start;
                low = (int32_t) std::ceil (range.start);
                high = (int32_t) std::floor (range.end);
            }
        rangeStart.push_back (start);
        intLow.push_back (low);
        intHigh.push_back (high);
    }
    seen.assign (raw.size(), 0.0f);
    lastTarget = nullptr;
}

bool ParamCache::takeRawValues (const Params& p) noexcept
{
    // Bits, not values: a NaN never equals itself, and -0 and +0 convert alike anyway.
    bool same = &p == lastTarget;
    for (size_t k = 0; k < raw.size(); ++k)
    {
        const float v = raw[k]->load (std::memory_order_relaxed);
        same &= std::memcmp (&v, &seen[k], sizeof v) == 0;
        seen[k] = v;
    }
    lastTarget = &p;
    return ! same;
}

void ParamCache::refresh (Params& p)
{
    // Most blocks move no parameter. While following the tree's moves, the raw values are read
    // only after a move (the count is taken before the values, so a move during the read is read
    // again next time); and the conversion is a function of the raw values alone, so it runs only
    // when one of them has changed since the last refresh of the same snapshot.
    if (following)
    {
        const auto moves = moveCount.moves.load (std::memory_order_acquire);
        if (moves == movesSeen && &p == lastTarget)
            return;
        movesSeen = moves;
    }
    if (takeRawValues (p))
        convert (seen.data(), p);
}

void ParamCache::read (Params& p) const
{
    std::array<float, numParams> values {};
    for (size_t k = 0; k < std::min (raw.size(), values.size()); ++k)
        values[k] = raw[k]->load (std::memory_order_relaxed);
    convert (values.data(), p);
}

void ParamCache::convert (const float* values, Params& p) const
{
    size_t i = 0;
    // A non-finite value (a host can send NaN) reads as the range start.
    auto next = [&]() -> float
    {
        const float v = values[i];
        const float start = rangeStart[i];
        ++i;
        return std::isfinite (v) ? v : start;
    };
    // Integer fields stay inside their range, so a choice index never leaves its list.
    auto clampInt = [&] (float v) -> int32_t
    {
        const size_t at = i - 1;
        if (v <= (float) intLow[at])
            return intLow[at];
        if (v >= (float) intHigh[at])
            return intHigh[at];
        return (int32_t) v;
    };
    auto truncated = [&]() { return clampInt (std::trunc (next())); };
    auto rounded = [&]() { return clampInt (std::round (next())); };
    auto toggle = [&]() { return next() > 0.5f; };

    for (auto& c : p.chamber)
    {
        c.tab = truncated();
        c.pos = next();
        c.vrid = truncated();
        c.vridm = next();
        c.okt = rounded();
        c.semi = rounded();
        c.fin = next();
        c.niva = next();
        c.uni = rounded();
        c.det = next();
        c.sprid = next();
    }
    p.nav_kvot = next();
    p.nav_a = next();
    p.nav_b = next();
    p.b_till_a = next();
    p.brus = next();
    p.brusfarg = next();
    for (auto& f : p.filter)
    {
        f.typ = truncated();
        f.frek = next();
        f.res = next();
        f.env = next();
        f.key = next();
    }
    p.rutt = truncated();
    p.driv_typ = truncated();
    p.driv = next();
    for (auto& e : p.env)
    {
        e.a = next();
        e.d = next();
        e.s = next();
        e.r = next();
        e.loop = false;
    }
    p.env[2].loop = toggle();
    p.niva = next();
    p.anslag = next();
    for (auto& l : p.lfo)
    {
        l.form = truncated();
        l.hast = next();
        l.synk = truncated();
        l.om = toggle();
    }
    for (auto& s : p.steg)
        s = next();
    p.steg_len = rounded();
    p.steg_takt = truncated();
    p.steg_glid = next();
    for (auto& s : p.slot)
    {
        s.kalla = truncated();
        s.mal = truncated();
        s.mangd = next();
    }
    for (auto& m : p.makro)
        m = next();
    p.rostlage = truncated();
    p.glid = next();
    p.bojning = rounded();
    p.poly = rounded();
    p.ch_hast = next();
    p.ch_djup = next();
    p.ch_mix = next();
    p.dl_tid = truncated();
    p.dl_aterk = next();
    p.dl_ton = next();
    p.dl_mix = next();
    p.dl_pingpong = toggle();
    p.rv_storlek = next();
    p.rv_damp = next();
    p.rv_mix = next();
    p.bredd = next();
    const float db = next();
    p.master = db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    jassert (i == raw.size());
}
} // namespace vn
