#include "LilvHost.h"
#include "test_sound_analysis.h"
#include "common/ThreadCpuClock.h"
#include "common/Watchdog.h"
#include "wrapper/WrapperState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

// Program and state handling as a host sees it: presets listed in the bundle, restored
// through lilv, saved through the plug-in's state interface.

namespace
{
const char* presetClass = "http://lv2plug.in/ns/ext/presets#Preset";
const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

struct Preset
{
    int number; // 1-based, from the URI
    std::string uri, label;
};

std::vector<Preset> listPresets()
{
    auto& w = host::World::get();
    std::vector<Preset> out;
    LilvNode* cls = w.uri (presetClass);
    LilvNode* label = w.uri (rdfsLabel);
    LilvNodes* related = lilv_plugin_get_related (w.plugin, cls);
    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* node = lilv_nodes_get (related, i);
        lilv_world_load_resource (w.world, node);
        Preset p;
        p.uri = lilv_node_as_uri (node);
        const auto digits = p.uri.substr (p.uri.find_last_not_of ("0123456789") + 1);
        p.number = digits.empty() ? -1 : std::stoi (digits);
        if (LilvNode* l = lilv_world_get (w.world, node, label, nullptr))
        {
            p.label = lilv_node_as_string (l);
            lilv_node_free (l);
        }
        out.push_back (p);
    }
    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (cls);
    std::sort (out.begin(), out.end(), [] (const Preset& a, const Preset& b) { return a.number < b.number; });
    return out;
}

/** What the plug-in stores when the host saves it: key URI -> value text. */
std::map<std::string, std::string> saveProperties (host::Instance& instance)
{
    std::map<std::string, std::string> stored;
    const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance.raw(), LV2_STATE__interface));
    if (iface == nullptr)
        return stored;
    auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
    {
        auto& out = *static_cast<std::map<std::string, std::string>*> (h);
        const char* text = static_cast<const char*> (value);
        out[host::UridMap::get().unmap (key)] = std::string (text, strnlen (text, size));
        return LV2_STATE_SUCCESS;
    };
    iface->save (lilv_instance_get_handle (instance.raw()), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host::stateFeatures());
    return stored;
}

/** The saved state's text as the host stores it (the only property the plug-in writes). */
std::string savedText (host::Instance& instance)
{
    const auto stored = saveProperties (instance);
    return stored.size() == 1 ? stored.begin()->second : std::string();
}

/** Inverse of the framework's memory-block text form: "<size>." then six bits per character, low bits first. */
std::string decodeBlock (const std::string& text)
{
    static const std::string table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    const size_t size = (size_t) std::stoul (text.substr (0, dot));
    std::string out (size, '\0');
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto v = table.find (text[i]);
        for (int b = 0; b < 6; ++b, ++bit)
            if (((v >> b) & 1) != 0 && bit / 8 < size)
                out[bit / 8] = (char) (out[bit / 8] | (1 << (bit % 8)));
    }
    return out;
}

/** The framework's memory-block text form of `bytes`, as decodeBlock reads it. */
std::string encodeBlock (const std::string& bytes)
{
    static const std::string table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string out = std::to_string (bytes.size()) + ".";
    const size_t bits = bytes.size() * 8;
    for (size_t bit = 0; bit < bits; bit += 6)
    {
        size_t v = 0;
        for (size_t b = 0; b < 6 && bit + b < bits; ++b)
            v |= (size_t) (((unsigned char) bytes[(bit + b) / 8] >> ((bit + b) % 8)) & 1) << b;
        out += table[v];
    }
    return out;
}

/** A saved state blob around `xml`: magic, length, text, zero byte. */
std::string frameXml (const std::string& xml)
{
    std::string blob = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        blob += (char) ((xml.size() >> shift) & 0xff);
    return blob + xml + '\0';
}

/** The XML inside a saved state blob, after checking its framing. */
std::string stateXml (host::Instance& instance)
{
    const auto blob = decodeBlock (savedText (instance));
    if (blob.size() < 9 || blob.compare (0, 4, "VC2!") != 0 || blob.back() != '\0')
        return {};
    return blob.substr (8, blob.size() - 9);
}

/** An attribute of the root element, numeric character references decoded to UTF-8. */
std::string rootAttribute (const std::string& xml, const std::string& name)
{
    const auto at = xml.find (" " + name + "=\"");
    if (at == std::string::npos || at > xml.find ("<PARAM"))
        return "<missing>";
    const auto start = at + name.size() + 3;
    const std::string raw = xml.substr (start, xml.find ('"', start) - start);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw.compare (i, 2, "&#") == 0)
        {
            const auto end = raw.find (';', i);
            uint32_t cp = (uint32_t) std::stoul (raw.substr (i + 2, end - i - 2));
            if (cp < 0x80) out += (char) cp;
            else if (cp < 0x800) { out += (char) (0xC0 | (cp >> 6)); out += (char) (0x80 | (cp & 0x3F)); }
            else if (cp < 0x10000) { out += (char) (0xE0 | (cp >> 12)); out += (char) (0x80 | ((cp >> 6) & 0x3F)); out += (char) (0x80 | (cp & 0x3F)); }
            else { out += (char) (0xF0 | (cp >> 18)); out += (char) (0x80 | ((cp >> 12) & 0x3F)); out += (char) (0x80 | ((cp >> 6) & 0x3F)); out += (char) (0x80 | (cp & 0x3F)); }
            i = end;
        }
        else if (raw.compare (i, 5, "&amp;") == 0) { out += '&'; i += 4; }
        else if (raw.compare (i, 6, "&quot;") == 0) { out += '"'; i += 5; }
        else if (raw.compare (i, 4, "&lt;") == 0) { out += '<'; i += 3; }
        else if (raw.compare (i, 4, "&gt;") == 0) { out += '>'; i += 3; }
        else out += raw[i];
    }
    return out;
}

/** The stored plain value of one parameter in a saved state's XML; NaN when it is missing. */
double storedValue (const std::string& xml, const std::string& id)
{
    const std::string key = "<PARAM id=\"" + id + "\" value=\"";
    const auto at = xml.find (key);
    return at == std::string::npos ? std::nan ("") : std::stod (xml.substr (at + key.size()));
}

using host::restorePreset;

/** Equality of two saved states, reporting only the neighbourhood of the first difference. */
::testing::AssertionResult sameState (const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    const auto xa = decodeBlock (a), xb = decodeBlock (b);
    size_t at = 0;
    while (at < xa.size() && at < xb.size() && xa[at] == xb[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return ::testing::AssertionFailure() << "states differ at byte " << at << ":\n  " << xa.substr (from, 140) << "\n  " << xb.substr (from, 140);
}

void transfer (host::Instance& from, host::Instance& to)
{
    auto& w = host::World::get();
    LilvState* state = lilv_state_new_from_instance (w.plugin, from.raw(), &host::UridMap::get().mapFeature, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host::stateFeatures());
    ASSERT_NE (state, nullptr);
    lilv_state_restore (state, to.raw(), nullptr, nullptr, 0, host::stateFeatures());
    lilv_state_free (state);
}
} // namespace

TEST (StateHost, SavedStateIsFramedXml)
{
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    const auto xml = stateXml (instance);
    ASSERT_FALSE (xml.empty());
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VINDRA preset=", 0), 0u);
    EXPECT_EQ (std::count (xml.begin(), xml.end(), '\n'), 0);
    size_t children = 0;
    for (auto at = xml.find ("<PARAM "); at != std::string::npos; at = xml.find ("<PARAM ", at + 1))
        ++children;
    EXPECT_EQ (children, 156u);
}

TEST (StateHost, PresetsAreTheProgramsInOrder)
{
    const auto presets = listPresets();
    if (presets.empty())
        GTEST_SKIP() << "the bundle lists no programs (factory bank not built on this branch)";
    ASSERT_EQ (presets.size(), 297u);
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& p = presets[i];
        SCOPED_TRACE (p.uri);
        ASSERT_EQ (p.number, (int) i + 1);
        EXPECT_FALSE (p.label.empty());
        ASSERT_TRUE (host::restorePreset (instance, p.uri));
        const auto xml = stateXml (instance);
        EXPECT_EQ (rootAttribute (xml, "preset"), std::to_string (p.number - 1));
        EXPECT_EQ (rootAttribute (xml, "namn"), p.label);
    }
}

TEST (StateHost, StateMovesToAFreshInstanceByteForByte)
{
    host::Instance source;
    ASSERT_TRUE (source.valid());
    const auto presets = listPresets();
    if (! presets.empty())
        ASSERT_TRUE (host::restorePreset (source, presets[presets.size() / 2].uri));
    source.setParameter ("brus", 0.37f);
    source.setParameter ("amp_r", 1.234567f);
    source.setParameter ("master", -7.3f);
    source.run (64);
    const auto text = savedText (source);
    ASSERT_FALSE (text.empty());

    host::Instance fresh;
    ASSERT_TRUE (fresh.valid());
    ASSERT_FALSE (sameState (savedText (fresh), text));
    transfer (source, fresh);
    fresh.run (64);
    if (presets.empty())
    {
        // Without programs nothing was written at start-up: index 0 names no program and the
        // untouched parameters hold unrounded defaults. A restored state is still a fixed point.
        host::Instance again;
        transfer (fresh, again);
        EXPECT_TRUE (sameState (savedText (again), savedText (fresh)));
        GTEST_SKIP() << "the bundle lists no programs; checked that a restored state restores byte for byte";
    }
    EXPECT_TRUE (sameState (savedText (fresh), text));
}

// A processing instruction followed by text inside the root made the framework's XML reader
// loop for ever: the host's restore never returned. Such a state is refused at once.
TEST (StateHost, StatesTheXmlReaderCannotTakeAreRefusedAtOnce)
{
    host::Instance instance, other;
    ASSERT_TRUE (instance.valid() && other.valid());
    other.setParameter ("rv_mix", 0.13f);
    other.setParameter ("master", -9.5f);
    other.run (64);
    const auto kept = savedText (instance), foreign = savedText (other);
    ASSERT_FALSE (sameState (kept, foreign));
    const auto foreignXml = stateXml (other);
    const auto firstParam = foreignXml.find ("<PARAM");

    // The reader copies a value once per reference in it: 4 MiB of them took minutes.
    std::string references;
    while (references.size() < (4u << 20))
        references += "&#229;";
    const struct
    {
        std::string insert;
        bool taken;
    } cases[] = { { "<?x?>C", false }, { "<?x?>", false }, { "<!--x-->C", false }, { "C", false }, { "<!--x-->", true },
                  { "<X a=\"" + references + "\"/>", false } };
    testwatch::Watchdog watchdog (std::chrono::seconds (5));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.insert.substr (0, 20));
        auto xml = foreignXml;
        xml.insert (firstParam, c.insert);
        const auto text = encodeBlock (frameXml (xml));
        const double start = cpuclock::threadSeconds();
        watchdog.run (c.insert.substr (0, 20), [&] { wrapperstate::restoreText (instance, text); });
        EXPECT_LT (cpuclock::threadSeconds() - start, 1.0) << "seconds of CPU";
        EXPECT_TRUE (sameState (savedText (instance), c.taken ? foreign : kept));
        wrapperstate::restoreText (instance, kept);
    }
}

TEST (StateHost, TwoInstancesStayIndependent)
{
    host::Instance a, b;
    ASSERT_TRUE (a.valid() && b.valid());
    const auto before = savedText (b);
    const auto presets = listPresets();
    if (! presets.empty())
        ASSERT_TRUE (host::restorePreset (a, presets[10].uri));
    a.setParameter ("rv_mix", 0.5f);
    a.run (64);
    b.run (64);
    EXPECT_FALSE (sameState (savedText (a), before));
    EXPECT_TRUE (sameState (savedText (b), before));

    transfer (a, a); // restoring an instance into itself changes nothing either
    EXPECT_TRUE (sameState (savedText (b), before));
}

TEST (StateHost, IntAndBoolAtomsSetChoicesTogglesAndWholeNumbers)
{
    // Hosts send the value in the atom type the bundle declares for the parameter.
    struct Case { const char* id; enum { asInt, asBool, asFloat } atom; int value; };
    const Case cases[] = {
        { "f1_typ", Case::asInt, 5 },       { "a_tab", Case::asInt, 23 },     { "m16_mal", Case::asInt, 26 },
        { "a_uni", Case::asInt, 7 },        { "b_semi", Case::asInt, -12 },   { "poly", Case::asInt, 3 },
        { "dl_pingpong", Case::asBool, 0 }, { "e3_loop", Case::asBool, 1 },   { "lfo2_om", Case::asBool, 1 },
        { "rutt", Case::asFloat, 1 },
    };
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    const auto before = stateXml (instance);
    for (const auto& c : cases)
    {
        ASSERT_NE (storedValue (before, c.id), (double) c.value) << c.id << " already holds the value";
        if (c.atom == Case::asInt)
            instance.setParameterInt (c.id, c.value);
        else if (c.atom == Case::asBool)
            instance.setParameterBool (c.id, c.value != 0);
        else
            instance.setParameter (c.id, (float) c.value);
    }
    instance.run (64);
    const auto after = stateXml (instance);
    for (const auto& c : cases)
        EXPECT_EQ (storedValue (after, c.id), (double) c.value) << c.id;
}

namespace
{
/** id -> value text of every PARAM element of a saved state's XML. */
std::map<std::string, std::string> paramValues (const std::string& xml)
{
    std::map<std::string, std::string> out;
    const std::string idKey = "<PARAM id=\"", valueKey = "\" value=\"";
    for (auto at = xml.find (idKey); at != std::string::npos; at = xml.find (idKey, at + 1))
    {
        const auto idStart = at + idKey.size();
        const auto idEnd = xml.find ('"', idStart);
        if (xml.compare (idEnd, valueKey.size(), valueKey) != 0)
            continue;
        const auto valueStart = idEnd + valueKey.size();
        out[xml.substr (idStart, idEnd - idStart)] = xml.substr (valueStart, xml.find ('"', valueStart) - valueStart);
    }
    return out;
}

bool isFiniteNumber (const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod (text.c_str(), &end);
    return ! text.empty() && end == text.c_str() + text.size() && std::isfinite (v);
}
} // namespace

// A host's automation may send NaN or an infinity. The parameter keeps a finite value (NaN the
// range start, an infinity the end it points at), so the saved project still restores the
// whole sound: program, name, labels and every other value.
TEST (StateHost, NonFiniteHostValuesLoseNothingOfTheSound)
{
    const auto presets = listPresets();
    if (presets.size() < 78)
        GTEST_SKIP() << "the bundle lists no program 77";

    struct Target { const char* id; double start, end; };
    const Target targets[] = { { "a_pos", 0, 1 }, { "f1_typ", 0, 8 }, { "e3_loop", 0, 1 } }; // float, choice, toggle
    const float nonFinite[] = { std::nanf (""), INFINITY, -INFINITY };
    const char* names[] = { "NaN", "+inf", "-inf" };

    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE (names[v]);
        host::Instance source;
        ASSERT_TRUE (source.valid());
        ASSERT_TRUE (restorePreset (source, presets[77].uri));
        const auto program = stateXml (source);
        for (const auto& t : targets)
            source.setParameter (t.id, nonFinite[v]);
        source.run (64);

        const auto saved = stateXml (source);
        const auto values = paramValues (saved);
        ASSERT_EQ (values.size(), 156u);
        for (const auto& [id, text] : values)
            EXPECT_TRUE (isFiniteNumber (text)) << id << " = " << text;
        for (const auto& t : targets)
            EXPECT_EQ (std::strtod (values.at (t.id).c_str(), nullptr), v == 1 ? t.end : t.start) << t.id;

        host::Instance fresh;
        ASSERT_TRUE (fresh.valid());
        transfer (source, fresh);
        fresh.run (64);
        const auto reloaded = stateXml (fresh);
        EXPECT_EQ (reloaded, saved);
        EXPECT_EQ (rootAttribute (reloaded, "preset"), "77");
        EXPECT_EQ (rootAttribute (reloaded, "namn"), presets[77].label);
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ (rootAttribute (reloaded, "makronamn" + std::to_string (k)), rootAttribute (program, "makronamn" + std::to_string (k)));
        auto expected = paramValues (program);
        for (const auto& t : targets)
            expected[t.id] = values.at (t.id);
        EXPECT_EQ (paramValues (reloaded), expected);
    }
}

// A value can come in any numeric atom type. NaN (as a float or a double) becomes the range start
// and an infinity (a double too large for a float becomes one on the way in) the end it points
// at; the integer types carry neither and their extremes land on the ends too. The state then
// holds only finite numbers and a held note plays on, finite.
TEST (StateHost, NonFiniteValuesOfEveryAtomTypeStayOutOfTheState)
{
    struct Target { const char* id; float start, end; };
    const Target targets[] = {
        { "a_pos", 0, 1 }, { "amp_a", 0.0005f, 8 }, { "master", -24, 6 }, // linear, skewed, stepped floats
        { "f1_typ", 0, 8 }, { "m3_mal", 0, 26 },                          // choices
        { "e3_loop", 0, 1 }, { "dl_pingpong", 0, 1 },                     // toggles
    };
    enum class Atom { asFloat, asDouble, asInt, asLong };
    struct Sent { const char* what; Atom atom; double real; int64_t whole; bool toEnd; };
    const Sent sent[] = {
        { "float NaN", Atom::asFloat, std::nan (""), 0, false },
        { "float +inf", Atom::asFloat, INFINITY, 0, true },
        { "float -inf", Atom::asFloat, -INFINITY, 0, false },
        { "double NaN", Atom::asDouble, std::nan (""), 0, false },
        { "double +inf", Atom::asDouble, INFINITY, 0, true },
        { "double -inf", Atom::asDouble, -INFINITY, 0, false },
        { "double 1e300", Atom::asDouble, 1e300, 0, true },
        { "double -1e300", Atom::asDouble, -1e300, 0, false },
        { "int lowest", Atom::asInt, 0, std::numeric_limits<int32_t>::lowest(), false },
        { "long highest", Atom::asLong, 0, std::numeric_limits<int64_t>::max(), true },
    };

    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    bool finite = true;
    for (const auto& s : sent)
    {
        SCOPED_TRACE (s.what);
        // From the other end, so that the value each target ends at is the one this row set.
        for (const auto& t : targets)
            instance.setParameter (t.id, s.toEnd ? t.start : t.end);
        instance.run (64);
        for (const auto& t : targets)
            switch (s.atom)
            {
                case Atom::asFloat: instance.setParameter (t.id, (float) s.real); break;
                case Atom::asDouble: instance.setParameterDouble (t.id, s.real); break;
                case Atom::asInt: instance.setParameterInt (t.id, (int32_t) s.whole); break;
                case Atom::asLong: instance.setParameterLong (t.id, s.whole); break;
            }
        instance.noteOn (0, 60);
        instance.run (512);
        finite = finite && analysis::allFinite (instance.left) && analysis::allFinite (instance.right);

        const auto values = paramValues (stateXml (instance));
        ASSERT_EQ (values.size(), 156u);
        for (const auto& [id, text] : values)
            EXPECT_TRUE (isFiniteNumber (text)) << id << " = " << text;
        for (const auto& t : targets)
            EXPECT_EQ (std::strtod (values.at (t.id).c_str(), nullptr), (double) (s.toEnd ? t.end : t.start)) << t.id;
    }
    EXPECT_TRUE (finite);
}
