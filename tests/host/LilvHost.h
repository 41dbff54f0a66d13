#pragma once

// A small LV2 host on lilv for the host-level tests: loads the built bundle, instantiates the
// plug-in with the features it requires and runs it with MIDI, time position and parameter
// atoms, as a real host does.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host
{
/** Process-wide URID map shared by every instance, as in a real host. */
class UridMap
{
public:
    static UridMap& get()
    {
        static UridMap instance;
        return instance;
    }

    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = ids.find (uri);
        if (it != ids.end())
            return it->second;
        uris.push_back (uri);
        const auto id = (LV2_URID) uris.size();
        ids.emplace (uri, id);
        return id;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

/** A lilv world over the system's LV2 folders and exactly the bundle at `bundleDir`: never a copy
    installed in the user's folder, nor another build in a folder beside it (two bundles with one
    URI would be ambiguous, and lilv would load either). */
inline LilvWorld* loadWorldWith (const std::string& bundleDir)
{
    setenv ("LV2_PATH", "/usr/lib/lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/local/lib/lv2", 1);
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    const std::string dir = std::filesystem::absolute (bundleDir).lexically_normal().string();
    LilvNode* bundle = lilv_new_file_uri (world, nullptr, (dir.back() == '/' ? dir : dir + '/').c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
    return world;
}

/** The plug-in with that URI, its data loaded (lilv reads it lazily, and world queries would not
    see it); nullptr when no folder has it. */
inline const LilvPlugin* findPlugin (LilvWorld* world, const std::string& uri)
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    if (plugin != nullptr)
        lilv_plugin_verify (plugin);
    return plugin;
}

/** The lilv world with the built bundle loaded; one per process. */
class World
{
public:
    static World& get()
    {
        static World instance;
        return instance;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

    LilvNode* uri (const char* s) { return lilv_new_uri (world, s); }

private:
    World() : world (loadWorldWith (VINDRA_BUNDLE_DIR)), plugin (findPlugin (world, VINDRA_LV2_URI)) {}
};

/** The first object of (subject, predicate) in the loaded bundle as text; empty when there is none. */
inline std::string firstValue (const std::string& subject, const char* predicate)
{
    auto& w = World::get();
    LilvNode* s = w.uri (subject.c_str());
    LilvNode* p = w.uri (predicate);
    LilvNode* v = lilv_world_get (w.world, s, p, nullptr);
    std::string out = v != nullptr ? lilv_node_as_string (v) : "";
    lilv_node_free (v);
    lilv_node_free (p);
    lilv_node_free (s);
    return out;
}

/** Both channels of a rendered stretch. */
struct Take
{
    std::vector<float> left, right;
};

/** One running instance with its ports connected to buffers of this object. */
class Instance
{
public:
    static constexpr uint32_t atomCapacity = 1 << 16;

    Instance (double sampleRate = 48000.0, int maxBlock = 512) : rate (sampleRate), maxBlockLength (maxBlock)
    {
        auto& urids = UridMap::get();
        atomInt = urids.map (LV2_ATOM__Int);
        atomSequence = urids.map (LV2_ATOM__Sequence);
        midiEvent = urids.map (LV2_MIDI__MidiEvent);
        lv2_atom_forge_init (&forge, &urids.mapFeature);

        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlockLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features[0] = &mapFeature;
        features[1] = &unmapFeature;
        features[2] = &optionsFeature;
        features[3] = &boundedFeature;
        features[4] = nullptr;

        instance = lilv_plugin_instantiate (World::get().plugin, rate, features);
        if (instance == nullptr)
            return;

        audio[0].assign ((size_t) maxBlockLength, 0.0f);
        audio[1].assign ((size_t) maxBlockLength, 0.0f);
        atomIn.assign (atomCapacity / sizeof (uint64_t), 0);
        atomOut.assign (atomCapacity / sizeof (uint64_t), 0);

        const uint32_t ports = lilv_plugin_get_num_ports (World::get().plugin);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (World::get().plugin, i);
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (World::get().plugin, port));
            if (symbol == "audio_out_1")
                lilv_instance_connect_port (instance, i, audio[0].data());
            else if (symbol == "audio_out_2")
                lilv_instance_connect_port (instance, i, audio[1].data());
            else if (symbol == "in")
                lilv_instance_connect_port (instance, i, atomIn.data());
            else if (symbol == "out")
                lilv_instance_connect_port (instance, i, atomOut.data());
            else if (symbol == "latency")
                lilv_instance_connect_port (instance, i, &latency);
            else if (symbol == "freeWheeling")
                lilv_instance_connect_port (instance, i, &freeWheeling);
            else if (symbol == "enabled")
                lilv_instance_connect_port (instance, i, &enabled);
        }
        lilv_instance_activate (instance);
        startSequence();
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool valid() const { return instance != nullptr; }
    LilvInstance* raw() const { return instance; }

    // ---- events for the next run() ----
    void midi (uint32_t frame, std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> msg (bytes);
        midiBytes (frame, msg);
    }

    void midiBytes (uint32_t frame, const std::vector<uint8_t>& msg)
    {
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, (uint32_t) msg.size(), midiEvent);
        lv2_atom_forge_write (&forge, msg.data(), (uint32_t) msg.size());
    }

    void noteOn (uint32_t frame, int note, int velocity = 100) { midi (frame, { 0x90, (uint8_t) note, (uint8_t) velocity }); }
    void noteOff (uint32_t frame, int note) { midi (frame, { 0x80, (uint8_t) note, 0 }); }

    /** Sets a parameter by id to a plain value with a patch:Set, as a host's automation does. */
    void setParameter (const std::string& id, float value)
    {
        patchSet (id, [&] { lv2_atom_forge_float (&forge, value); });
    }

    /** The same with the value as an atom:Int, as hosts send it for choices and whole numbers. */
    void setParameterInt (const std::string& id, int32_t value)
    {
        patchSet (id, [&] { lv2_atom_forge_int (&forge, value); });
    }

    /** The same with the value as an atom:Bool, as hosts send it for toggles. */
    void setParameterBool (const std::string& id, bool value)
    {
        patchSet (id, [&] { lv2_atom_forge_bool (&forge, value); });
    }

    /** The same with the value as an atom:Double or an atom:Long, which hosts may send too. */
    void setParameterDouble (const std::string& id, double value)
    {
        patchSet (id, [&] { lv2_atom_forge_double (&forge, value); });
    }

    void setParameterLong (const std::string& id, int64_t value)
    {
        patchSet (id, [&] { lv2_atom_forge_long (&forge, value); });
    }

    /** Asks for the value of one parameter by id with a patch:Get, or for every value when the id
        is empty, as a host's generic controls do when they open; `subject` names another
        object than the plug-in. */
    void patchGet (const std::string& id = {}, const std::string& subject = {})
    {
        auto& urids = UridMap::get();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Get));
        if (! subject.empty())
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__subject));
            lv2_atom_forge_urid (&forge, urids.map (subject.c_str()));
        }
        if (! id.empty())
        {
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, parameterUrid (id));
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    /** A time:Position (the wrapper reads tempo and position only from one sent in the same run). */
    void position (double bpm, double beat, bool rolling = true)
    {
        auto& urids = UridMap::get();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) bpm);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, (int64_t) std::floor (beat / 4.0));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, (float) (beat - 4.0 * std::floor (beat / 4.0)));
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beat)); // the position the wrapper reads
        lv2_atom_forge_double (&forge, beat);
        lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, rolling ? 1.0f : 0.0f);
        lv2_atom_forge_pop (&forge, &frame);
    }

    /** Runs one block of n samples with the queued events; returns the left and right output. */
    void run (uint32_t n)
    {
        run (n, [] (auto&& runPlugin) { runPlugin(); });
    }

    /** The same, with the plug-in's run() called through `around` (which gets a callable), for
        tests that watch exactly what happens inside it. */
    template <typename Around>
    void run (uint32_t n, Around&& around)
    {
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
        out->size = outputCapacity - sizeof (LV2_Atom);
        out->type = 0;
        around ([this, n] { lilv_instance_run (instance, n); });
        left.assign (audio[0].begin(), audio[0].begin() + n);
        right.assign (audio[1].begin(), audio[1].begin() + n);
        startSequence();
    }

    /** Runs `total` samples in blocks of `block`, appending the output. */
    void render (uint32_t total, uint32_t block, std::vector<float>& l, std::vector<float>& r)
    {
        for (uint32_t done = 0; done < total;)
        {
            const uint32_t n = std::min (block, total - done);
            run (n);
            l.insert (l.end(), left.begin(), left.end());
            r.insert (r.end(), right.begin(), right.end());
            done += n;
        }
    }

    /** Plays `total` samples with the transport rolling at `bpm` from beat 0, as a host does, in
        blocks of `nextBlock()` samples (the last one cut to fit): each block carries the
        time:Position of its first sample, then the events `queue (done, n)` adds for its samples
        [done, done + n). Returns what was played. */
    template <typename NextBlock, typename Queue>
    Take playRolling (uint32_t total, double bpm, NextBlock&& nextBlock, Queue&& queue)
    {
        Take t;
        for (uint32_t done = 0; done < total;)
        {
            const uint32_t n = std::min ((uint32_t) nextBlock(), total - done);
            position (bpm, (double) done * bpm / 60.0 / rate);
            queue (done, n);
            run (n);
            t.left.insert (t.left.end(), left.begin(), left.end());
            t.right.insert (t.right.end(), right.begin(), right.end());
            done += n;
        }
        return t;
    }

    /** How many events of any kind the last run() wrote to the atom output. */
    size_t eventsOut() const
    {
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        size_t count = 0;
        if (sequence->atom.type == atomSequence)
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
                ++count;
        return count;
    }

    /** The MIDI messages the last run() wrote to the atom output. */
    std::vector<std::vector<uint8_t>> midiOut() const
    {
        std::vector<std::vector<uint8_t>> out;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        if (sequence->atom.type != atomSequence)
            return out;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
            if (event->body.type == midiEvent)
            {
                const auto* bytes = static_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
                out.emplace_back (bytes, bytes + event->body.size);
            }
        return out;
    }

    /** One patch:Set the plug-in wrote: the parameter id, the URI of its value's atom type (empty
        when the message lacks a parameter or a value) and the value as a number. */
    struct ValueOut
    {
        std::string id, type;
        double value = 0.0;
    };

    /** The patch:Set messages the last run() wrote to the atom output, in order. */
    std::vector<ValueOut> valuesOut() const
    {
        auto& urids = UridMap::get();
        const auto set = urids.map (LV2_PATCH__Set), property = urids.map (LV2_PATCH__property), value = urids.map (LV2_PATCH__value);
        const auto urid = urids.map (LV2_ATOM__URID), object = urids.map (LV2_ATOM__Object);
        const auto asFloat = urids.map (LV2_ATOM__Float), asBool = urids.map (LV2_ATOM__Bool);
        const std::string prefix = std::string (VINDRA_LV2_URI) + ":";
        std::vector<ValueOut> out;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        if (sequence->atom.type != atomSequence)
            return out;
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            const auto* body = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != object || body->body.otype != set)
                continue;
            const LV2_Atom* p = nullptr;
            const LV2_Atom* v = nullptr;
            lv2_atom_object_get (body, property, &p, value, &v, 0);
            ValueOut message;
            if (p != nullptr && p->type == urid && v != nullptr && v->size == 4)
            {
                const char* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (p)->body);
                message.id = uri != nullptr ? uri : "";
                if (message.id.rfind (prefix, 0) == 0)
                    message.id.erase (0, prefix.size());
                message.type = urids.unmap (v->type);
                const auto* bits = LV2_ATOM_BODY_CONST (v);
                message.value = v->type == asFloat ? (double) *static_cast<const float*> (bits)
                              : v->type == asBool ? (double) (*static_cast<const int32_t*> (bits) != 0)
                                                  : (double) *static_cast<const int32_t*> (bits);
            }
            out.push_back (message);
        }
        return out;
    }

    std::vector<float> left, right;
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
    double rate;
    /** Bytes of the atom output buffer offered to the plug-in in the next run(). */
    uint32_t outputCapacity = atomCapacity;

private:
    template <typename WriteValue>
    void patchSet (const std::string& id, WriteValue&& writeValue)
    {
        auto& urids = UridMap::get();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, parameterUrid (id));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        writeValue();
        lv2_atom_forge_pop (&forge, &frame);
    }

    static LV2_URID parameterUrid (const std::string& id)
    {
        return UridMap::get().map ((std::string (VINDRA_LV2_URI) + ":" + id).c_str());
    }

    void startSequence()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    LilvInstance* instance = nullptr;
    int32_t maxBlockLength, minBlockLength = 1;
    LV2_Options_Option options[3];
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    const LV2_Feature* features[5];
    LV2_URID atomInt = 0, atomSequence = 0, midiEvent = 0;
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequenceFrame;
    std::vector<float> audio[2];
    std::vector<uint64_t> atomIn, atomOut;
};
/** The URID features a state save or restore needs. */
inline const LV2_Feature* const* stateFeatures()
{
    static LV2_Feature map { LV2_URID__map, &UridMap::get().mapFeature };
    static LV2_Feature unmap { LV2_URID__unmap, &UridMap::get().unmapFeature };
    static const LV2_Feature* features[] { &map, &unmap, nullptr };
    return features;
}

/** The URI of factory program `program` (counted from 0) in the bundle. */
inline std::string programUri (int program) { return std::string (VINDRA_LV2_URI) + ":preset" + std::to_string (program + 1); }

/** Restores a preset that `world` lists into a running instance, as a host's program menu does. */
inline bool restorePreset (LilvWorld* world, LilvInstance* instance, const std::string& uri)
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    // The preset bodies live in a file the manifest names by rdfs:seeAlso; without loading it the
    // state is an empty one, whose restore changes nothing.
    lilv_world_load_resource (world, node);
    LilvState* state = lilv_state_new_from_world (world, &UridMap::get().mapFeature, node);
    lilv_node_free (node);
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, nullptr, nullptr, 0, stateFeatures());
    lilv_state_free (state);
    return true;
}

/** The same for a preset listed in the built bundle. */
inline bool restorePreset (Instance& instance, const std::string& uri)
{
    return restorePreset (World::get().world, instance.raw(), uri);
}
} // namespace host
