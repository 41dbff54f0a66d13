#include "core/SoundOpsLimits.h"

#include "core/ParamLayout.h"
#include "engine/BeatTables.h"
#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterRouting.h"
#include "engine/choices/FilterType.h"
#include "engine/choices/LfoShape.h"
#include "engine/choices/WarpMode.h"
#include "engine/choices/Wavetable.h"

#include <algorithm>
#include <cmath>

namespace vn::soundops
{
namespace
{
/** Every entry of a choice list of `count` entries. */
std::vector<float> everyChoice (int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back ((float) i);
    return out;
}

std::vector<float> filterTypes (std::initializer_list<FilterType> types)
{
    std::vector<float> out;
    for (auto type : types)
        out.push_back (choiceValue (type));
    return out;
}

Card chamberCard (const juce::String& p, float levelLo, float levelHi)
{
    return { Rule::choice (p + "tab", randomTables()), Rule::uniform (p + "pos", 0.0f, 1.0f),
             Rule::choice (p + "vrid", everyChoice (osc::numWarpModes)),           Rule::uniform (p + "vridm", 0.0f, 0.6f),
             Rule::uniform (p + "niva", levelLo, levelHi),      Rule::choice (p + "okt", { -1, 0, 0, 1 }),
             Rule::choice (p + "semi", { 0, 0, 0, 7, 12, -12, 5 }), Rule::uniform (p + "fin", -10.0f, 10.0f),
             Rule::choice (p + "uni", { 1, 1, 2, 3, 5 }),       Rule::uniform (p + "det", 0.05f, 0.4f),
             Rule::uniform (p + "sprid", 0.3f, 1.0f) };
}

Card envelopeCard (const juce::String& p, bool loop)
{
    Card card { Rule::uniform (p + "_a", 0.0005f, 1.0f), Rule::uniform (p + "_d", 0.05f, 3.0f),
                Rule::uniform (p + "_s", 0.0f, 1.0f), Rule::uniform (p + "_r", 0.05f, 2.0f) };
    if (loop)
        card.push_back (Rule::choice (p + "_loop", { 0, 1 }));
    return card;
}

Card lfoCard (const juce::String& p)
{
    return { Rule::choice (p + "form", everyChoice (numLfoShapes)), Rule::choice (p + "synk", everyChoice (numLfoSyncs)),
             Rule::uniform (p + "hast", 0.05f, 8.0f), Rule::choice (p + "om", { 0, 1 }) };
}

Card stepCard()
{
    Card card;
    for (int s = 1; s <= numSteps; ++s)
        card.push_back (Rule::uniform ("steg_" + juce::String (s), -1.0f, 1.0f));
    card.push_back (Rule::choice ("steg_takt", everyChoice (numStepRates)));
    card.push_back (Rule::choice ("steg_len", { 4, 8, 12, 16 }));
    card.push_back (Rule::uniform ("steg_glid", 0.0f, 0.6f));
    return card;
}

// Audible levels of the sources: a chamber at 0.3 or a noise at 0.1 sounds well above -40 dBFS
// through any filter in its cutoff range.
constexpr float chamberAudible = 0.3f, noiseAudible = 0.1f;
} // namespace

const std::map<juce::String, Card>& cards()
{
    using R = Rule;
    using F = FilterType;
    static const std::map<juce::String, Card> table {
        { "a", chamberCard ("a_", 0.55f, 0.9f) },
        { "b", chamberCard ("b_", 0.2f, 0.75f) },
        { "nav", { R::choice ("nav_kvot", { 0.5f, 1, 1.5f, 2, 3, 4 }), R::uniform ("nav_a", 0.0f, 0.4f), R::uniform ("nav_b", 0.0f, 0.4f),
                   R::uniform ("b_till_a", 0.0f, 0.3f) } },
        { "brus", { R::uniform ("brus", 0.0f, 0.2f), R::uniform ("brusfarg", 0.2f, 1.0f) } },
        { "driv", { R::choice ("driv_typ", everyChoice (numDriveShapes)), R::uniform ("driv", 0.0f, 0.5f) } },
        // Low-pass kinds (or none) keep the fundamental; the cutoff follows the type drawn.
        { "f1", { R::choice ("f1_typ", filterTypes ({ F::off, F::lowPass12, F::lowPass24, F::lowPass24, F::ladder })),
                  R::cutoff ("f1_frek", 0), R::uniform ("f1_res", 0.0f, 0.6f), R::uniform ("f1_env", -0.15f, 0.5f),
                  R::uniform ("f1_key", 0.2f, 0.8f) } },
        { "f2", { R::choice ("f2_typ", filterTypes ({ F::off, F::off, F::lowPass12, F::lowPass24, F::notch, F::ladder })),
                  R::cutoff ("f2_frek", 1), R::uniform ("f2_res", 0.0f, 0.5f), R::uniform ("f2_env", -0.15f, 0.4f),
                  R::uniform ("f2_key", 0.2f, 0.8f), R::choice ("rutt", everyChoice (numFilterRoutings)) } },
        { "amp", { R::uniform ("amp_a", 0.0005f, 0.25f), R::uniform ("amp_d", 0.1f, 2.0f), R::uniform ("amp_s", 0.5f, 1.0f),
                   R::uniform ("amp_r", 0.05f, 1.5f) } },
        { "e2", envelopeCard ("e2", false) },
        { "e3", envelopeCard ("e3", true) },
        { "lfo1", lfoCard ("lfo1_") },
        { "lfo2", lfoCard ("lfo2_") },
        { "steg", stepCard() },
        { slotsSection, {} },
        { "chorus", { R::uniform ("ch_hast", 0.1f, 0.7f), R::uniform ("ch_djup", 0.1f, 0.8f), R::uniform ("ch_mix", 0.0f, 0.5f) } },
        { "delay", { R::choice ("dl_tid", everyChoice (numDelayTimes)), R::choice ("dl_pingpong", { 0, 1 }), R::uniform ("dl_aterk", 0.0f, 0.6f),
                     R::uniform ("dl_ton", 0.2f, 0.9f), R::uniform ("dl_mix", 0.0f, 0.35f) } },
        { "reverb", { R::uniform ("rv_storlek", 0.2f, 0.9f), R::uniform ("rv_damp", 0.1f, 0.8f), R::uniform ("rv_mix", 0.0f, 0.4f) } },
    };
    return table;
}

// Cutoff in Hz = 20 x 1000^frek before modulation; a held middle C has its fundamental at
// 262 Hz (frek 0.37) and its harmonics above.
Range cutoffRange (int filter, int type) noexcept
{
    // Low-pass kinds (and a number outside the list) stay in the open half; the second filter
    // opens further still. From 1.26 kHz up the first harmonics of a middle C pass, even of the
    // bright tables.
    const Range lowPass = filter == 0 ? Range { 0.6f, 0.95f } : Range { 0.65f, 1.0f };
    switch ((FilterType) type)
    {
        case FilterType::bandPass: return { 0.3f, 0.55f };  // centre 160 .. 890 Hz, around the low harmonics
        case FilterType::highPass: return { 0.0f, 0.35f };  // 20 .. 220 Hz, below the fundamental
        case FilterType::notch: return { 0.45f, 1.0f };     // 450 Hz .. 20 kHz, a notch above the fundamental
        case FilterType::comb: return { 0.25f, 0.8f };      // the comb passes its input; its tuning 110 Hz .. 5 kHz
        case FilterType::formant: return { 0.4f, 0.6f };    // vowels around "i": first formant near 300 Hz
        case FilterType::off:
        case FilterType::lowPass12:
        case FilterType::lowPass24:
        case FilterType::ladder: return lowPass;
    }
    return lowPass;
}

juce::String filterTypeId (int filter) { return fid (filter, "typ"); }

const std::vector<float>& slotDestinations()
{
    static const std::vector<float> list {
        modDst::aPosition, modDst::aWarp, modDst::bPosition, modDst::bWarp, modDst::hubAmount, modDst::hubRatio, modDst::bToA,
        modDst::noise, modDst::f1Cutoff, modDst::f1Res, modDst::f2Cutoff, modDst::f2Res, modDst::drive, modDst::pan,
        modDst::lfo1Rate, modDst::lfo2Rate, modDst::unisonWidth, modDst::chorus, modDst::delay, modDst::reverb
    };
    return list;
}

Needs Needs::ofMacroRoutes (const Draft& sound)
{
    // The hub's depth into chamber A (always audible after a randomise) at which a macro on the
    // hub is plainly heard.
    constexpr float hubDepth = 0.2f;

    // Room a macro needs to move a wavetable position: the base stays this far from the end it
    // moves towards.
    constexpr float positionRoom = 0.4f;

    Needs needs;
    auto need = [&needs] (const juce::String& id, float lowest) { needs.atLeast[id] = std::max (needs.atLeast[id], lowest); };
    auto room = [&] (const juce::String& id, float amount)
    {
        const float highest = 1.0f - positionRoom;
        if (amount < 0.0f)
            need (id, positionRoom);
        else
            needs.atMost[id] = needs.atMost.count (id) > 0 ? std::min (needs.atMost[id], highest) : highest;
    };
    for (int s = 0; s < numSlots; ++s)
    {
        if (! isMacroSource ((int) sound.get (mid (s, "kalla"))) || sound.get (mid (s, "mangd")) == 0.0f)
            continue;
        const float amount = sound.get (mid (s, "mangd"));
        // The first entry after "AV" of each list is the lowest value that is on.
        switch ((modDst::Destination) (int) sound.get (mid (s, "mal")))
        {
            case modDst::aPosition: room ("a_pos", amount); break;
            case modDst::bPosition: room ("b_pos", amount); break;
            case modDst::f1Cutoff: case modDst::f1Res: need ("f1_typ", choiceValue (FilterType::lowPass12)); break;
            case modDst::f2Cutoff: case modDst::f2Res: need ("f2_typ", choiceValue (FilterType::lowPass12)); break;
            case modDst::aWarp: need ("a_vrid", choiceValue (osc::warpBend)); break;
            case modDst::bWarp: need ("b_vrid", choiceValue (osc::warpBend)); break;
            case modDst::drive: need ("driv_typ", choiceValue (DriveShape::tube)); break;
            case modDst::unisonWidth: need ("a_uni", 2); break;
            case modDst::hubAmount: case modDst::hubRatio: need ("nav_a", hubDepth); break;
            // Levels, pitch, pan, volume, noise and the effects act by themselves.
            case modDst::none: case modDst::aPitch: case modDst::aLevel: case modDst::bPitch: case modDst::bLevel:
            case modDst::bToA: case modDst::noise: case modDst::pan: case modDst::volume: case modDst::lfo1Rate:
            case modDst::lfo2Rate: case modDst::pitch: case modDst::chorus: case modDst::delay: case modDst::reverb: break;
        }
    }
    return needs;
}

std::vector<float> Needs::allowedOptions (const Rule& rule) const
{
    const auto it = atLeast.find (rule.id);
    if (it == atLeast.end())
        return rule.options;
    std::vector<float> out;
    for (float v : rule.options)
        if (v >= it->second)
            out.push_back (v);
    return out.empty() ? rule.options : out;
}

float Needs::lowest (const Rule& rule) const
{
    const auto it = atLeast.find (rule.id);
    return it == atLeast.end() ? rule.lo : juce::jlimit (rule.lo, rule.hi, it->second);
}

float Needs::highest (const Rule& rule) const
{
    const auto it = atMost.find (rule.id);
    return it == atMost.end() ? rule.hi : juce::jlimit (lowest (rule), rule.hi, it->second);
}

bool isSourceLevel (const juce::String& id) { return id == "a_niva" || id == "b_niva" || id == "brus"; }

const std::vector<float>& randomTables()
{
    // Measured on a held middle C through the low-pass at the lowest cutoff a randomise draws:
    // these two fall 30 dB and more below the others over most of their positions.
    static const std::vector<float> list = []
    {
        std::vector<float> out;
        for (const auto& table : wavetableChoices)
            if (table.value != Wavetable::noiseComb && table.value != Wavetable::chaos)
                out.push_back (choiceValue (table.value));
        return out;
    }();
    return list;
}

std::vector<float> withinAnOctave (const std::vector<float>& semitones, float octave)
{
    std::vector<float> out;
    for (float semi : semitones)
        if (std::abs (12.0f * octave + semi) <= 12.0f)
            out.push_back (semi);
    return out.empty() ? semitones : out;
}

SourceLevels SourceLevels::of (const Draft& sound)
{
    return { sound.get ("a_niva"), sound.get ("b_niva"), sound.get ("brus") };
}

int SourceLevels::strongest() const noexcept
{
    const float relative[] { a / chamberAudible, b / chamberAudible, noise / noiseAudible };
    const auto best = std::max_element (std::begin (relative), std::end (relative));
    return *best >= 1.0f ? (int) (best - std::begin (relative)) : -1;
}

void keepAudible (Draft& sound, const SourceLevels& before)
{
    const int was = before.strongest();
    if (was < 0)
        return;
    const juce::String ids[] { "a_niva", "b_niva", "brus" };
    const float levels[] { before.a, before.b, before.noise };
    if (SourceLevels::of (sound).strongest() < 0)
    {
        sound.set (ids[was], levels[was]);
        return;
    }
    // Another source may still count as audible by its level and yet be hardly heard (a chamber
    // behind a closed filter under a noise wash), so the one that carried the sound keeps at
    // least its audible level.
    const float audibleLevels[] { chamberAudible, chamberAudible, noiseAudible };
    if (sound.get (ids[was]) < audibleLevels[was])
        sound.set (ids[was], audibleLevels[was]);
}
} // namespace vn::soundops
