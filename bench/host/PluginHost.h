#pragma once

// A lilv host for any LV2 instrument, for measuring VINDRA beside other plug-ins as a user's host
// runs them: the system's LV2 folders plus one VINDRA bundle, every port connected (controls at
// their defaults, audio inputs silent), the features instruments commonly require (URID map,
// options with the block lengths, bounded block length, a worker) and MIDI and parameter atoms
// in. It shares the URID map and the preset restore of the test host.

#include "LilvHost.h"

#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace speed
{
/** One lilv world per process over `vindraBundleDir`'s folder and the system's LV2 folders. */
class PluginWorld
{
public:
    explicit PluginWorld (const std::string& vindraBundleDir) : world (host::loadWorldWith (vindraBundleDir)) {}

    ~PluginWorld() { lilv_world_free (world); }

    PluginWorld (const PluginWorld&) = delete;
    PluginWorld& operator= (const PluginWorld&) = delete;

    /** The plug-in with that URI, its data loaded; nullptr when no folder has it. */
    const LilvPlugin* find (const std::string& uri) const { return host::findPlugin (world, uri); }

    /** The bundle folder a plug-in was loaded from, as a path. */
    static std::string bundleOf (const LilvPlugin* plugin)
    {
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
        std::string out = path != nullptr ? path : "";
        lilv_free (path);
        return out;
    }

    LilvWorld* const world;
};

/** One instance with every port connected to buffers of this object. */
class PluginInstance
{
public:
    static constexpr uint32_t atomCapacity = 1 << 16;

    /** Instantiates and activates; check valid(). */
    PluginInstance (const PluginWorld& w, const LilvPlugin* p, double sampleRate, int maxBlock)
        : plugin (p), maxBlockLength (maxBlock)
    {
        auto& urids = host::UridMap::get();
        const auto atomInt = urids.map (LV2_ATOM__Int);
        atomSequence = urids.map (LV2_ATOM__Sequence);
        midiEvent = urids.map (LV2_MIDI__MidiEvent);
        lv2_atom_forge_init (&forge, &urids.mapFeature);

        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlockLength };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &maxBlockLength };
        options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        schedule = { this, &PluginInstance::scheduleWork };

        mapFeature = { LV2_URID__map, &urids.mapFeature };
        unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        scheduleFeature = { LV2_WORKER__schedule, &schedule };
        const LV2_Feature* list[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, &scheduleFeature, nullptr };
        std::memcpy (features, list, sizeof list);

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;
        worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));
        atomIn.assign (atomCapacity / sizeof (uint64_t), 0); // events are written here even without a MIDI port
        connectPorts (w);
        lilv_instance_activate (instance);
        startSequence();
    }

    ~PluginInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    bool valid() const { return instance != nullptr; }
    LilvInstance* raw() const { return instance; }

    // ---- events for the next run() ----
    void midi (uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t msg[] { status, data1, data2 };
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, sizeof msg, midiEvent);
        lv2_atom_forge_write (&forge, msg, sizeof msg);
    }

    void noteOn (uint32_t frame, int note, int velocity) { midi (frame, 0x90, (uint8_t) note, (uint8_t) velocity); }
    void noteOff (uint32_t frame, int note) { midi (frame, 0x80, (uint8_t) note, 0); }

    /** A patch:Set of the property `propertyUri` to a plain value, as a host's automation sends it. */
    void setProperty (const std::string& propertyUri, float value)
    {
        auto& urids = host::UridMap::get();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map (propertyUri.c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    /** Runs one block of n samples with the queued events, then hands the plug-in the answers to
        work it scheduled before, as a host's audio thread does after run(). Work scheduled in
        this run waits for doScheduledWork(), which a host's worker thread would do. */
    void run (uint32_t n)
    {
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        for (auto& out : atomOutputs)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (out.data());
            atom->size = atomCapacity - sizeof (LV2_Atom);
            atom->type = 0;
        }
        lilv_instance_run (instance, n);
        if (worker != nullptr)
        {
            for (const auto& answer : responses)
                worker->work_response (lilv_instance_get_handle (instance), (uint32_t) answer.size(), answer.data());
            responses.clear();
            if (worker->end_run != nullptr)
                worker->end_run (lilv_instance_get_handle (instance));
        }
        startSequence();
    }

    /** Does the work the plug-in scheduled; the answers reach it after the next run(). */
    void doScheduledWork()
    {
        if (worker == nullptr)
            return;
        for (const auto& job : jobs)
            worker->work (lilv_instance_get_handle (instance), &PluginInstance::respond, this, (uint32_t) job.size(), job.data());
        jobs.clear();
    }

    /** The largest magnitude in the last run's first n samples of every audio output. */
    float peak (uint32_t n) const
    {
        float p = 0.0f;
        for (const auto* out : audioOutputs)
            for (uint32_t i = 0; i < n; ++i)
                p = std::max (p, std::abs (out[i]));
        return p;
    }

private:
    void connectPorts (const PluginWorld& w)
    {
        LilvNode* audio = lilv_new_uri (w.world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri (w.world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri (w.world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri (w.world, LV2_CORE__InputPort);
        const uint32_t count = lilv_plugin_get_num_ports (plugin);
        controls.assign (count, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
        // Ports are connected to storage that never moves again: sized first, connected after.
        buffers.resize (count);
        bool midiConnected = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input);
            if (lilv_port_is_a (plugin, port, control))
            {
                if (! std::isfinite (controls[i]))
                    controls[i] = 0.0f;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                // The first atom input takes the events; any other input stays an empty sequence.
                const bool events = isInput && ! midiConnected;
                auto& storage = events ? atomIn : (isInput ? otherInputs : atomOutputs).emplace_back (atomCapacity / sizeof (uint64_t), 0);
                if (isInput && ! events)
                    *reinterpret_cast<LV2_Atom_Sequence*> (storage.data()) = { { sizeof (LV2_Atom_Sequence_Body), atomSequence }, { 0, 0 } };
                midiConnected = midiConnected || isInput;
                lilv_instance_connect_port (instance, i, storage.data());
            }
            else // audio, and any other signal port (CV): a block of samples
            {
                buffers[i].assign ((size_t) maxBlockLength, 0.0f);
                lilv_instance_connect_port (instance, i, buffers[i].data());
                if (lilv_port_is_a (plugin, port, audio) && ! isInput)
                    audioOutputs.push_back (buffers[i].data());
            }
        }
        for (LilvNode* node : { audio, control, atom, input })
            lilv_node_free (node);
    }

    void startSequence()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<PluginInstance*> (handle);
        const auto* bytes = static_cast<const uint8_t*> (data);
        self.jobs.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<PluginInstance*> (handle);
        const auto* bytes = static_cast<const uint8_t*> (data);
        self.responses.emplace_back (bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    int32_t maxBlockLength, minBlockLength = 1;
    LV2_Options_Option options[4];
    LV2_Worker_Schedule schedule;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature, scheduleFeature;
    const LV2_Feature* features[6];
    LV2_URID atomSequence = 0, midiEvent = 0;
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequenceFrame;
    std::vector<float> controls;
    std::vector<std::vector<float>> buffers;
    std::vector<const float*> audioOutputs;
    std::vector<uint64_t> atomIn;
    std::vector<std::vector<uint64_t>> atomOutputs, otherInputs;
    std::vector<std::vector<uint8_t>> jobs, responses;
};
} // namespace speed
