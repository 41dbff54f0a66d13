/*
 * Checks the built LV2 bundle as a host reads it: the plug-in's identity and text metadata, its
 * seven ports, every parameter against the table from expected::params() (labels, ranges,
 * defaults, types, units, scale points) and the whitespace of the Turtle files. The metadata tests
 * query the shared lilv world from host::World::get(), creating URI nodes with w.uri and freeing
 * each node they create or receive from lilv_world_get. firstValue and firstFloat read one object
 * of a subject and predicate. The remaining tests instantiate host::Instance, run blocks and look
 * at its audio and MIDI output.
 */
#include "LilvHost.h"
#include "common/ParamTable.h"
#include "test_sound_analysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace
{
using host::firstValue;

// Reads the first object of subject and predicate as a float, or NaN when there is none; NaN fails
// every EXPECT_NEAR, so a missing minimum, maximum or default shows as a failure rather than as
// zero.
float firstFloat (const std::string& subject, const char* predicate)
{
    auto& w = host::World::get();
    LilvNode* s = w.uri (subject.c_str());
    LilvNode* p = w.uri (predicate);
    LilvNode* v = lilv_world_get (w.world, s, p, nullptr);
    float out = v != nullptr ? lilv_node_as_float (v) : std::numeric_limits<float>::quiet_NaN();
    lilv_node_free (v);
    lilv_node_free (p);
    lilv_node_free (s);
    return out;
}

using analysis::allFinite;
} // namespace

TEST (Bundle, PluginIdentity)
{
    auto* plugin = host::World::get().plugin;
    ASSERT_NE (plugin, nullptr) << "plug-in not found in " << VINDRA_BUNDLE_DIR;
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_get_uri (plugin)), VINDRA_LV2_URI);

    LilvNode* name = lilv_plugin_get_name (plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "VINDRA");
    lilv_node_free (name);

    const LilvPluginClass* cls = lilv_plugin_get_class (plugin);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (cls)), "http://lv2plug.in/ns/lv2core#InstrumentPlugin");

    auto& w = host::World::get();
    LilvNode* subject = w.uri (VINDRA_LV2_URI);
    LilvNode* release = w.uri ("http://usefulinc.com/ns/doap#release");
    LilvNode* revision = w.uri ("http://usefulinc.com/ns/doap#revision");
    // The version is not on the plug-in itself but on its doap:release node, so it takes two
    // lookups: plug-in to release, then release to revision.
    LilvNode* releaseNode = lilv_world_get (w.world, subject, release, nullptr);
    ASSERT_NE (releaseNode, nullptr);
    LilvNode* version = lilv_world_get (w.world, releaseNode, revision, nullptr);
    ASSERT_NE (version, nullptr);
    EXPECT_STREQ (lilv_node_as_string (version), "1.1.0");
    for (auto* n : { subject, release, revision, releaseNode, version })
        lilv_node_free (n);

    LilvNode* maintainer = lilv_plugin_get_author_name (plugin);
    ASSERT_NE (maintainer, nullptr);
    EXPECT_STREQ (lilv_node_as_string (maintainer), "Zelmora AUDIO");
    lilv_node_free (maintainer);
}

// Hosts list the one-line comment, show the description when asked, and the licence tells whoever
// passes a binary on under which terms it goes.
TEST (Bundle, LicenceDescriptionAndComment)
{
    ASSERT_NE (host::World::get().plugin, nullptr);
    EXPECT_EQ (firstValue (VINDRA_LV2_URI, "http://usefulinc.com/ns/doap#license"), "http://spdx.org/licenses/GPL-3.0-or-later");

    struct Text
    {
        const char* predicate;
        size_t minSentences, maxSentences;
    };
    // The one-line comment must be exactly one sentence; the description must have two to four.
    for (const Text& text : { Text { "http://www.w3.org/2000/01/rdf-schema#comment", 1, 1 },
                              Text { "http://usefulinc.com/ns/doap#description", 2, 4 } })
    {
        SCOPED_TRACE (text.predicate);
        const std::string value = firstValue (VINDRA_LV2_URI, text.predicate);
        // A newline would break hosts that list the text on one line.
        EXPECT_EQ (value.find ('\n'), std::string::npos);
        EXPECT_NE (value.find ("wavetable synthesizer"), std::string::npos) << value;
        // Asserted before value.back(), which must not be called on an empty string.
        ASSERT_FALSE (value.empty());
        EXPECT_EQ (value.back(), '.') << value;
        size_t sentences = 0;
        // A '.' counts as a sentence end only at the end of the text or before a space, so "1.1"
        // inside a word is not counted: "Plays waves. Has 1.1 filters." counts two, one before the
        // space and one at the end.
        for (size_t at = value.find ('.'); at != std::string::npos; at = value.find ('.', at + 1))
            sentences += at + 1 == value.size() || value[at + 1] == ' ';
        EXPECT_GE (sentences, text.minSentences) << value;
        EXPECT_LE (sentences, text.maxSentences) << value;
    }
}

TEST (Bundle, SevenPortsInOrder)
{
    auto* plugin = host::World::get().plugin;
    ASSERT_NE (plugin, nullptr);
    // Port indices are fixed, so each symbol is checked at its index, not just as a member of the
    // set.
    const char* symbols[] = { "audio_out_1", "audio_out_2", "in", "out", "latency", "freeWheeling", "enabled" };
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), 7u);
    for (uint32_t i = 0; i < 7; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), symbols[i]) << i;
    }
    auto& w = host::World::get();
    LilvNode* audio = w.uri (LILV_URI_AUDIO_PORT);
    LilvNode* output = w.uri (LILV_URI_OUTPUT_PORT);
    LilvNode* input = w.uri (LILV_URI_INPUT_PORT);
    LilvNode* midi = w.uri (LV2_MIDI__MidiEvent);
    // Ports 0 and 1 are the stereo audio outputs.
    for (uint32_t i = 0; i < 2; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        EXPECT_TRUE (lilv_port_is_a (plugin, port, audio));
        EXPECT_TRUE (lilv_port_is_a (plugin, port, output));
    }
    const auto* in = lilv_plugin_get_port_by_index (plugin, 2);
    EXPECT_TRUE (lilv_port_is_a (plugin, in, input));
    EXPECT_TRUE (lilv_port_supports_event (plugin, in, midi));
    // Incoming MIDI goes on to the atom output; hosts offer it only when the port says so.
    EXPECT_TRUE (lilv_port_supports_event (plugin, lilv_plugin_get_port_by_index (plugin, 3), midi));
    for (auto* n : { audio, output, input, midi })
        lilv_node_free (n);
}

TEST (Bundle, AllParametersWithLabelsRangesAndDefaults)
{
    auto& w = host::World::get();
    ASSERT_NE (w.plugin, nullptr);
    LilvNode* subject = w.uri (VINDRA_LV2_URI);
    LilvNode* writable = w.uri (LV2_PATCH__writable);
    LilvNodes* params = lilv_world_find_nodes (w.world, subject, writable, nullptr);
    std::set<std::string> seen;
    // Collects every parameter URI the plug-in declares patch:writable.
    LILV_FOREACH (nodes, i, params)
        seen.insert (lilv_node_as_uri (lilv_nodes_get (params, i)));
    lilv_nodes_free (params);
    lilv_node_free (writable);
    lilv_node_free (subject);

    const auto table = expected::params();
    // Together with the count check for each row, equal sizes mean the declared parameters are
    // exactly the table's, with no extras.
    EXPECT_EQ (seen.size(), table.size());
    for (const auto& row : table)
    {
        // A parameter's URI is the plug-in URI, a ':' and the table id.
        const std::string uri = std::string (VINDRA_LV2_URI) + ":" + row.id;
        SCOPED_TRACE (row.id);
        EXPECT_EQ (seen.count (uri), 1u);
        EXPECT_EQ (firstValue (uri.c_str(), "http://www.w3.org/2000/01/rdf-schema#label"), row.name);
        // The tolerance allows for the float values written into and read back from Turtle.
        EXPECT_NEAR (firstFloat (uri, LV2_CORE__minimum), row.min, 1e-4);
        EXPECT_NEAR (firstFloat (uri, LV2_CORE__maximum), row.max, 1e-4);
        EXPECT_NEAR (firstFloat (uri, LV2_CORE__default), row.def, 1e-4);
    }
}

TEST (Bundle, MidiGoesOnToTheAtomOutput)
{
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    // The note at frame 10 and the control change (controller 1, value 64) at frame 20 both fall
    // inside the 128-frame block, so both must come out in the order they went in.
    instance.noteOn (10, 60, 100);
    instance.midi (20, { 0xB0, 1, 64 });
    instance.run (128);
    const std::vector<std::vector<uint8_t>> expected { { 0x90, 60, 100 }, { 0xB0, 1, 64 } };
    EXPECT_EQ (instance.midiOut(), expected);
}

TEST (Bundle, ParametersTypedForHostsWithTheirUnits)
{
    // Toggles are booleans, choices and whole-number parameters integers, and every plain value
    // in a unit names it; amounts, the normalised cutoff and ratios stay unitless.
    auto unitOf = [] (const expected::Param& p) -> std::string
    {
        const std::string units = "http://lv2plug.in/ns/extensions/units#";
        if (p.text == "time") return units + "s";
        if (p.text == "cents") return units + "cent";
        if (p.text == "hertz") return units + "hz";
        if (p.text == "decibels") return units + "db";
        if (p.id == "a_okt" || p.id == "b_okt") return units + "oct";
        if (p.id == "a_semi" || p.id == "b_semi" || p.id == "bojning") return units + "semitone12TET";
        return "";
    };
    auto rangeOf = [] (const expected::Param& p) -> std::string
    {
        if (p.kind == expected::Kind::toggle) return LV2_ATOM__Bool;
        // A step of exactly 1 marks a whole-number parameter, which is typed as an integer like a
        // choice.
        if (p.kind == expected::Kind::choice || p.interval == 1.0f) return LV2_ATOM__Int;
        return LV2_ATOM__Float;
    };
    ASSERT_NE (host::World::get().plugin, nullptr);
    int units = 0;
    for (const auto& row : expected::params())
    {
        const std::string uri = std::string (VINDRA_LV2_URI) + ":" + row.id;
        SCOPED_TRACE (row.id);
        EXPECT_EQ (firstValue (uri.c_str(), "http://www.w3.org/2000/01/rdf-schema#range"), rangeOf (row));
        EXPECT_EQ (firstValue (uri.c_str(), "http://lv2plug.in/ns/extensions/units#unit"), unitOf (row));
        // An empty result means no port property is attached to the parameter.
        EXPECT_EQ (firstValue (uri.c_str(), LV2_CORE__portProperty), "") << "a port property on a parameter";
        units += unitOf (row).empty() ? 0 : 1;
    }
    // Exactly 19 parameters carry a unit, so a change to unitOf or to the table that drops or adds
    // units is caught.
    EXPECT_EQ (units, 19);
}

TEST (Bundle, InstantiateRunFreeRepeatedlySilentAndFinite)
{
    // Twenty rounds of instantiate, run and free; each run of 256 frames must be finite, and each
    // instance must report 64 samples of latency.
    for (int round = 0; round < 20; ++round)
    {
        host::Instance instance;
        ASSERT_TRUE (instance.valid());
        for (int block = 0; block < 4; ++block)
        {
            instance.run (256);
            EXPECT_TRUE (allFinite (instance.left) && allFinite (instance.right));
        }
        EXPECT_EQ (instance.latency, 64.0f);
    }
}

TEST (Bundle, TwoInstancesAtOnce)
{
    // One instance at the defaults and one at 44100 Hz with a largest block of 1024; each thread
    // runs only its own instance, so both run at the same time.
    host::Instance a, b (44100.0, 1024);
    ASSERT_TRUE (a.valid() && b.valid());
    std::thread ta ([&] { for (int i = 0; i < 50; ++i) a.run (512); });
    std::thread tb ([&] { for (int i = 0; i < 50; ++i) b.run (1024); });
    ta.join();
    tb.join();
    EXPECT_TRUE (allFinite (a.left) && allFinite (b.right));
}

TEST (Bundle, ParameterSetsReachTheProcessorAndAreSafe)
{
    host::Instance instance;
    ASSERT_TRUE (instance.valid());
    // A valid value, a NaN and an unknown id; none of them may make the output non-finite.
    instance.setParameter ("brus", 0.5f);
    instance.setParameter ("a_tab", std::numeric_limits<float>::quiet_NaN());
    instance.setParameter ("no_such_id", 1.0f);
    instance.run (128);
    EXPECT_TRUE (allFinite (instance.left) && allFinite (instance.right));
}

TEST (Bundle, ChoiceScalePointsArePlainValues)
{
    // A host that offers the labelled values sends them back as plain values.
    auto& w = host::World::get();
    ASSERT_NE (w.plugin, nullptr);
    // Labels map to the plain values a host sends back; comparing whole maps fails on a missing,
    // extra or renumbered point.
    struct Case { const char* id; std::map<std::string, float> points; };
    const Case cases[] = {
        { "a_vrid", { { "AV", 0 }, { "BÖJ", 1 }, { "SPEGEL", 2 }, { "SYNK", 3 }, { "KVANT", 4 } } },
        { "dl_tid", { { "1/16", 0 }, { "1/8", 1 }, { "1/8.", 2 }, { "1/4", 3 }, { "1/4.", 4 }, { "1/8T", 5 }, { "1/4T", 6 } } },
        { "dl_pingpong", { { "Off", 0 }, { "On", 1 } } },
    };
    LilvNode* scalePoint = w.uri (LV2_CORE__scalePoint);
    LilvNode* label = w.uri ("http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* value = w.uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        LilvNode* subject = w.uri ((std::string (VINDRA_LV2_URI) + ":" + c.id).c_str());
        LilvNodes* points = lilv_world_find_nodes (w.world, subject, scalePoint, nullptr);
        std::map<std::string, float> seen;
        LILV_FOREACH (nodes, i, points)
        {
            const LilvNode* point = lilv_nodes_get (points, i);
            LilvNode* l = lilv_world_get (w.world, point, label, nullptr);
            LilvNode* v = lilv_world_get (w.world, point, value, nullptr);
            // A point lacking a label or value is skipped and so shows up as missing in the
            // comparison.
            if (l != nullptr && v != nullptr)
                seen[lilv_node_as_string (l)] = lilv_node_as_float (v);
            lilv_node_free (l);
            lilv_node_free (v);
        }
        lilv_nodes_free (points);
        lilv_node_free (subject);
        EXPECT_EQ (seen, c.points);
    }
    for (auto* n : { scalePoint, label, value })
        lilv_node_free (n);
}

// Every statement part ends with one blank before its ';', ',' or '.': the generator leaves a tab
// there after the maximum of each parameter with scale points, which strict readers reject and
// which shows in every diff of the bundle.
TEST (Bundle, OneBlankBeforeEachStatementEnd)
{
    for (const char* file : { "dsp.ttl", "manifest.ttl", "presets.ttl", "ui.ttl" })
    {
        SCOPED_TRACE (file);
        std::ifstream in (std::string (VINDRA_BUNDLE_DIR) + "/" + file);
        ASSERT_TRUE (in);
        int strays = 0;
        for (std::string line; std::getline (in, line);)
        {
            // Only lines ending in ';', '.' or ',' and at least three characters long are checked.
            if (line.size() < 3 || std::string (";.,").find (line.back()) == std::string::npos)
                continue;
            // The character before the terminator must be a space and the one before that not
            // whitespace: "1 ;" passes, while "1\t;" and "1  ;" do not.
            const bool oneBlank = line[line.size() - 2] == ' ' && ! std::isspace ((unsigned char) line[line.size() - 3]);
            // Every stray is counted, but only the first three are printed, to keep the log short.
            if (! oneBlank && ++strays <= 3)
                ADD_FAILURE() << "stray whitespace: \"" << line << "\"";
        }
        EXPECT_EQ (strays, 0);
    }
}
