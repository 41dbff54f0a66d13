/*
 * Declares every parameter of the synth in one fixed order, with its id, display name, range,
 * default, value-to-text function and unit, and turns the engine's choice tables into the choice
 * texts those parameters show. declareParameters is the one place that order is set;
 * createParameters drops the units, and ParamCache takes both its ids and the order of its
 * per-block conversion from it. The id helpers and the name lookups are used with the same strings
 * the layout uses, so a parameter's id is built the same way everywhere.
 */
#include "ParamLayout.h"

#include "engine/Filter.h"
#include "engine/choices/DriveShape.h"
#include "engine/choices/FilterRouting.h"
#include "engine/choices/FilterType.h"
#include "engine/choices/LfoShape.h"
#include "engine/choices/VoiceMode.h"
#include "engine/choices/WarpMode.h"
#include "engine/choices/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vn
{
namespace
{
// Names holding letters outside ASCII, such as "nivå", pass through here so their bytes are
// decoded as UTF-8.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// Takes each row's text in array order, so a text's index equals its row's position, which is the
// index a choice parameter stores.
template <typename Row, size_t N>
juce::StringArray texts (const Row (&rows)[N])
{
    juce::StringArray out;
    for (const auto& row : rows)
        out.add (utf8 (row.text));
    return out;
}
} // namespace

// Chamber 0 gives "a_" and any other value "b_", so oid (1, "pos") is "b_pos"; fid works the same
// way, while mid turns a zero-based slot into a one-based id, so mid (0, "mal") is "m1_mal".
juce::String oid (int chamber, const char* suffix) { return (chamber == 0 ? "a_" : "b_") + juce::String (suffix); }
juce::String fid (int filter, const char* suffix) { return (filter == 0 ? "f1_" : "f2_") + juce::String (suffix); }
juce::String mid (int slot, const char* suffix) { return "m" + juce::String (slot + 1) + "_" + juce::String (suffix); }

// Each call builds a new array from the table; the single-entry lookups below keep their own
// copies.
juce::StringArray tableNames() { return texts (wavetableChoices); }
juce::StringArray sourceNames() { return texts (modSourceChoices); }
juce::StringArray destinationNames() { return texts (modDestinationChoices); }
juce::StringArray warpModeNames() { return texts (osc::warpModeChoices); }
juce::StringArray filterTypeNames() { return texts (filterTypeChoices); }
juce::StringArray routingNames() { return texts (filterRoutingChoices); }
juce::StringArray driveTypeNames() { return texts (driveShapeChoices); }
juce::StringArray lfoShapeNames() { return texts (lfoShapeChoices); }
juce::StringArray syncNames() { return texts (lfoSyncChoices); }
juce::StringArray stepRateNames() { return texts (stepRateChoices); }
juce::StringArray delayTimeNames() { return texts (delayTimeChoices); }
juce::StringArray voiceModeNames() { return texts (voiceModeChoices); }

// A negative index, or one at or past the end, yields an empty string instead of reading outside
// the list.
static juce::String entryOrEmpty (const juce::StringArray& list, int i)
{
    return juce::isPositiveAndBelow (i, list.size()) ? list[i] : juce::String();
}

// The list is built once, on the first call, and later calls only index that copy.
juce::String tableName (int i) { static const auto names = tableNames(); return entryOrEmpty (names, i); }
juce::String srcName (int i) { static const auto names = sourceNames(); return entryOrEmpty (names, i); }
juce::String dstName (int i) { static const auto names = destinationNames(); return entryOrEmpty (names, i); }

// roundToInt widens to double and rounds a half to the even neighbour.
juce::String percentText (float v, int) { return juce::String (juce::roundToInt ((double) (100.0f * v))) + " %"; }

// Only values above zero get a "+", and no " %" follows, so 0.6 shows as "+60", -0.3 as "-30" and
// 0 as "0".
juce::String signedPercentText (float v, int)
{
    return (v > 0.0f ? "+" : "") + juce::String (juce::roundToInt ((double) (100.0f * v)));
}

// Times under one second show as rounded milliseconds (0.003 gives "3 ms"); from one second up
// they show in seconds with two decimals.
juce::String timeText (float v, int)
{
    if (v < 1.0f)
        return juce::String (juce::roundToInt ((double) (1000.0f * v))) + " ms";
    return juce::String ((double) v, 2) + " s";
}

juce::String integerText (float v, int) { return juce::String (juce::roundToInt ((double) v)); }
juce::String centsText (float v, int) { return juce::String (juce::roundToInt ((double) v)) + " c"; }
juce::String twoDecimalsText (float v, int) { return juce::String ((double) v, 2); }

// The stored value is a normalised knob position that cutoffKnobHz maps to a frequency; below 1000
// Hz it shows whole hertz, above that kilohertz with one decimal.
juce::String cutoffText (float v, int)
{
    const float f = cutoffKnobHz (v);
    if (f < 1000.0f)
        return juce::String (juce::roundToInt ((double) f)) + " Hz";
    return juce::String ((double) (f / 1000.0f), 1) + " kHz";
}

juce::String hertzText (float v, int) { return juce::String ((double) v, 2) + " Hz"; }
juce::String decibelsText (float v, int) { return juce::String ((double) v, 1) + " dB"; }

// The order of the calls below is the canonical order: ParamCache::convert takes its fields in
// exactly this sequence and asserts that it consumed every value, so adding, removing or moving a
// parameter here needs the same change there.
std::vector<DeclaredParameter> declareParameters()
{
    using Range = juce::NormalisableRange<float>;
    using TextFn = juce::String (*) (float, int);
    using Unit = ParameterUnit;
    std::vector<DeclaredParameter> layout;

    // Every id carries version hint 1; the unit defaults to none, as for amounts and counts.
    auto addFloat = [&] (const juce::String& id, const juce::String& name, Range range, float def, TextFn text,
                         Unit unit = Unit::none)
    {
        layout.push_back ({ std::make_unique<juce::AudioParameterFloat> (
                                juce::ParameterID { id, 1 }, name, range, def,
                                juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)),
                            unit });
    };
    // A choice list and its default come together: the default is an entry of that list.
    auto addChoice = [&] (const juce::String& id, const juce::String& name, const auto& rows, auto def)
    {
        // Passing a default from another enum stops compilation; the default is then cast to an
        // int index, so it selects the right text only when each enum value equals its row's
        // position in the table.
        static_assert (std::is_same_v<decltype (rows[0].value), decltype (def)>, "the default is not of this list");
        layout.push_back ({ std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, texts (rows), (int) def),
                            Unit::none });
    };
    auto addBool = [&] (const juce::String& id, const juce::String& name, bool def)
    {
        layout.push_back ({ std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def), Unit::none });
    };
    // Each envelope adds four parameters named prefix_a, _d, _s and _r, in that order; attack,
    // decay and release are skewed ranges in seconds, and sustain is a 0 to 1 level shown as a
    // percentage.
    auto addEnvelope = [&] (const juce::String& prefix, const juce::String& name, float a, float d, float s, float r)
    {
        // The third range argument is the step interval; 0 leaves the range continuous, and the
        // fourth is the skew.
        addFloat (prefix + "_a", name + " attack", Range (0.0005f, 8.0f, 0.0f, timeSkew), a, timeText, Unit::seconds);
        addFloat (prefix + "_d", name + " decay", Range (0.005f, 10.0f, 0.0f, timeSkew), d, timeText, Unit::seconds);
        addFloat (prefix + "_s", name + " sustain", Range (0.0f, 1.0f), s, percentText);
        addFloat (prefix + "_r", name + " release", Range (0.005f, 12.0f, 0.0f, timeSkew), r, timeText, Unit::seconds);
    };

    const Range unit (0.0f, 1.0f);
    const Range bipolar (-1.0f, 1.0f);

    // Each chamber adds eleven parameters; only the wavetable and the level defaults differ, so
    // chamber A sounds at 0.8 while B starts silent.
    for (int c = 0; c < 2; ++c)
    {
        const juce::String n = c == 0 ? "A " : "B ";
        addChoice (oid (c, "tab"), n + "tabell", wavetableChoices, c == 0 ? Wavetable::sawBlade : Wavetable::vindra);
        addFloat (oid (c, "pos"), n + "position", unit, 0.0f, percentText);
        addChoice (oid (c, "vrid"), n + "vridning", osc::warpModeChoices, osc::warpOff);
        addFloat (oid (c, "vridm"), n + utf8 ("vridmängd"), unit, 0.0f, percentText);
        // An interval of 1 snaps octave, semitone and unison values to whole numbers; ParamCache
        // still rounds them when it reads them.
        addFloat (oid (c, "okt"), n + "oktav", Range (-3.0f, 3.0f, 1.0f), 0.0f, integerText, Unit::octaves);
        addFloat (oid (c, "semi"), n + "halvton", Range (-12.0f, 12.0f, 1.0f), 0.0f, integerText, Unit::semitones);
        addFloat (oid (c, "fin"), n + "fin", Range (-100.0f, 100.0f), 0.0f, centsText, Unit::cents);
        addFloat (oid (c, "niva"), n + utf8 ("nivå"), unit, c == 0 ? 0.8f : 0.0f, percentText);
        addFloat (oid (c, "uni"), n + "unison", Range (1.0f, 7.0f, 1.0f), 1.0f, integerText);
        addFloat (oid (c, "det"), n + "detune", unit, 0.25f, percentText);
        addFloat (oid (c, "sprid"), n + "spridning", unit, 0.6f, percentText);
    }

    addFloat ("nav_kvot", "Nav kvot", Range (0.25f, 16.0f, 0.0f, ratioSkew), 2.0f, twoDecimalsText);
    addFloat ("nav_a", utf8 ("Nav → A"), unit, 0.0f, percentText);
    addFloat ("nav_b", utf8 ("Nav → B"), unit, 0.0f, percentText);
    addFloat ("b_till_a", utf8 ("B → A"), unit, 0.0f, percentText);
    addFloat ("brus", "Brus", unit, 0.0f, percentText);
    addFloat ("brusfarg", utf8 ("Brusfärg"), unit, 0.6f, percentText);

    for (int f = 0; f < 2; ++f)
    {
        const juce::String n = f == 0 ? "F1 " : "F2 ";
        addChoice (fid (f, "typ"), n + "typ", filterTypeChoices, f == 0 ? FilterType::lowPass24 : FilterType::off);
        // The cutoff stays a 0 to 1 knob position, so it declares no unit although its text shows
        // hertz.
        addFloat (fid (f, "frek"), n + "frekvens", unit, f == 0 ? 0.72f : 0.9f, cutoffText);
        addFloat (fid (f, "res"), n + "resonans", unit, 0.15f, percentText);
        addFloat (fid (f, "env"), n + "env 2", bipolar, 0.0f, signedPercentText);
        addFloat (fid (f, "key"), n + "tangent", unit, 0.5f, percentText);
    }

    addChoice ("rutt", "Filterrutt", filterRoutingChoices, FilterRouting::series);
    addChoice ("driv_typ", "Driv typ", driveShapeChoices, DriveShape::tube);
    addFloat ("driv", "Driv", unit, 0.15f, percentText);

    // Only the third envelope has a loop toggle; ParamCache sets loop to false on the other two.
    addEnvelope ("amp", "Amp", 0.003f, 0.4f, 0.8f, 0.25f);
    addEnvelope ("e2", "Env 2", 0.003f, 0.35f, 0.0f, 0.3f);
    addEnvelope ("e3", "Env 3", 0.2f, 0.8f, 0.5f, 0.6f);
    addBool ("e3_loop", "Env 3 loop", false);

    addFloat ("niva", utf8 ("Nivå"), unit, 0.7f, percentText);
    addFloat ("anslag", "Anslag", unit, 0.5f, percentText);

    for (int l = 0; l < 2; ++l)
    {
        const juce::String id = "lfo" + juce::String (l + 1) + "_";
        const juce::String n = "LFO " + juce::String (l + 1) + " ";
        addChoice (id + "form", n + "form", lfoShapeChoices, LfoShape::sine);
        addFloat (id + "hast", n + "fart", Range (0.01f, 30.0f, 0.0f, lfoRateSkew), l == 0 ? 1.0f : 0.25f, hertzText,
                  Unit::hertz);
        addChoice (id + "synk", n + "synk", lfoSyncChoices, l == 0 ? LfoSync::eighth : LfoSync::oneBar);
        addBool (id + "om", n + "omstart", false);
    }

    // Steps 1, 5, 9 and 13 default to 0.6, the other even steps to -0.3 and the remaining odd
    // steps to 0.
    for (int n = 1; n <= numSteps; ++n)
    {
        const float def = (n - 1) % 4 == 0 ? 0.6f : (n % 2 == 0 ? -0.3f : 0.0f);
        addFloat ("steg_" + juce::String (n), "Steg " + juce::String (n), bipolar, def, signedPercentText);
    }
    addFloat ("steg_len", utf8 ("Steglängd"), Range (1.0f, 16.0f, 1.0f), 16.0f, integerText);
    addChoice ("steg_takt", "Stegtakt", stepRateChoices, StepRate::sixteenth);
    addFloat ("steg_glid", "Stegglid", unit, 0.1f, percentText);

    for (int s = 0; s < numSlots; ++s)
    {
        const juce::String n = "Mod " + juce::String (s + 1) + " ";
        addChoice (mid (s, "kalla"), n + utf8 ("källa"), modSourceChoices, modSrc::none);
        addChoice (mid (s, "mal"), n + utf8 ("mål"), modDestinationChoices, modDst::none);
        addFloat (mid (s, "mangd"), n + utf8 ("mängd"), bipolar, 0.0f, signedPercentText);
    }

    for (int m = 1; m <= numMacros; ++m)
        addFloat ("makro" + juce::String (m), "Makro " + juce::String (m), unit, 0.0f, percentText);

    addChoice ("rostlage", utf8 ("Röstläge"), voiceModeChoices, VoiceMode::poly);
    addFloat ("glid", "Glid", unit, 0.0f, percentText);
    addFloat ("bojning", utf8 ("Böjning"), Range (1.0f, 24.0f, 1.0f), 2.0f, integerText, Unit::semitones);
    addFloat ("poly", "Polyfoni", Range (1.0f, 16.0f, 1.0f), 12.0f, integerText);
    addFloat ("ch_hast", "Chorus fart", unit, 0.35f, percentText);
    addFloat ("ch_djup", "Chorus djup", unit, 0.45f, percentText);
    addFloat ("ch_mix", "Chorus mix", unit, 0.0f, percentText);
    addChoice ("dl_tid", "Delay tid", delayTimeChoices, DelayTime::dottedEighth);
    // Feedback stops at 0.95 rather than 1.
    addFloat ("dl_aterk", utf8 ("Delay återkoppling"), Range (0.0f, 0.95f), 0.35f, percentText);
    addFloat ("dl_ton", "Delay ton", unit, 0.55f, percentText);
    addFloat ("dl_mix", "Delay mix", unit, 0.0f, percentText);
    addBool ("dl_pingpong", "Ping-pong", true);
    addFloat ("rv_storlek", "Reverb storlek", unit, 0.6f, percentText);
    addFloat ("rv_damp", utf8 ("Reverb dämpning"), unit, 0.45f, percentText);
    addFloat ("rv_mix", "Reverb mix", unit, 0.0f, percentText);
    addFloat ("bredd", "Bredd", Range (0.0f, 2.0f), 1.0f, percentText);
    // Master is declared in decibels with 0.1 dB steps; ParamCache turns it into a gain of
    // 10^(dB/20), so the -3 dB default becomes about 0.708.
    addFloat ("master", "Master", Range (-24.0f, 6.0f, 0.1f), -3.0f, decibelsText, Unit::decibels);

    return layout;
}

// Every call builds a new set of parameter objects and moves each one out of its declaration;
// ParamCache::canonicalIds calls it only to read the ids, in order.
std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> out;
    for (auto& declared : declareParameters())
        out.push_back (std::move (declared.parameter));
    return out;
}
} // namespace vn
