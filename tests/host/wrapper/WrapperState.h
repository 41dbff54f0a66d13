#pragma once

// The plug-in's state interface called directly, as a host does when it saves a project,
// restores one or loads a program: one string property, or a program number.

#include "LilvHost.h"

#include <string>

namespace wrapperstate
{
inline const LV2_Feature* const* features()
{
    static LV2_Feature map { LV2_URID__map, &host::UridMap::get().mapFeature };
    static LV2_Feature unmap { LV2_URID__unmap, &host::UridMap::get().unmapFeature };
    static const LV2_Feature* list[] { &map, &unmap, nullptr };
    return list;
}

inline const LV2_State_Interface& interfaceOf (host::Instance& instance)
{
    return *static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance.raw(), LV2_STATE__interface));
}

/** The state string the plug-in stores when the host saves it. */
inline std::string save (host::Instance& instance)
{
    std::string text;
    auto store = [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
    {
        const char* chars = static_cast<const char*> (value);
        *static_cast<std::string*> (h) = std::string (chars, strnlen (chars, size));
        return LV2_STATE_SUCCESS;
    };
    interfaceOf (instance).save (lilv_instance_get_handle (instance.raw()), store, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features());
    return text;
}

/** What the host hands back on restore: a state string, or a program number. */
struct Stored
{
    std::string text;
    int program = -1;
    int32_t programValue = 0;
};

inline LV2_State_Status restore (host::Instance& instance, const Stored& stored)
{
    auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        auto& s = *static_cast<Stored*> (h);
        auto& urids = host::UridMap::get();
        const std::string name = urids.unmap (key);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        if (s.program >= 0 && name == std::string (VINDRA_LV2_URI) + ":Program")
        {
            s.programValue = s.program;
            *size = sizeof (int32_t);
            *type = urids.map (LV2_ATOM__Int);
            return &s.programValue;
        }
        if (s.program < 0 && name == std::string (VINDRA_LV2_URI) + ":StateString")
        {
            *size = s.text.size() + 1;
            *type = urids.map (LV2_ATOM__String);
            return s.text.c_str();
        }
        return nullptr;
    };
    Stored copy = stored;
    return interfaceOf (instance).restore (lilv_instance_get_handle (instance.raw()), retrieve, &copy, 0, features());
}

inline LV2_State_Status restoreText (host::Instance& instance, const std::string& text) { return restore (instance, { text }); }
inline LV2_State_Status restoreProgram (host::Instance& instance, int program) { return restore (instance, { {}, program }); }
} // namespace wrapperstate
