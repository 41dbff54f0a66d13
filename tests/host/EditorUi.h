#pragma once

// The plug-in's own UI as a host embeds it: its descriptor from the built library, a host window
// on the test's X display, and a UI instance on one running instance that the host idles.

#include "LilvHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace hostui
{
/** The plug-in's UI entry point, from the same library lilv loaded. */
inline const LV2UI_Descriptor* uiDescriptor()
{
    void* library = ::dlopen (VINDRA_BUNDLE_DIR "/libVINDRA.so", RTLD_NOW);
    auto* get = library != nullptr ? reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (::dlsym (library, "lv2ui_descriptor")) : nullptr;
    return get != nullptr ? get (0) : nullptr;
}

/** A host window on the test's display that the plug-in's UI is embedded into. Like a toolkit
    host, it keeps going on X protocol errors (the framework's editor sets window-manager
    properties that a bare Xvfb does not know); Xlib's default handler would end the process. */
struct HostWindow
{
    HostWindow()
    {
        ::XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = ::XOpenDisplay (nullptr);
        if (display != nullptr)
        {
            window = ::XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
            ::XMapWindow (display, window);
            ::XSync (display, False);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            ::XDestroyWindow (display, window);
            ::XCloseDisplay (display);
        }
    }

    Display* display = nullptr;
    Window window = 0;
};

/** A UI of one instance. The thread that makes it and calls idle() is the host's UI thread. */
struct Ui
{
    Ui (const LV2UI_Descriptor& d, host::Instance& instance, Window parent) : descriptor (d)
    {
        instantiate (instance, parent, false);
    }

    /** A UI in `host`'s window, which takes every size the UI asks for (ui:resize), as jalv's does. */
    Ui (const LV2UI_Descriptor& d, host::Instance& instance, HostWindow& host) : descriptor (d), following (&host)
    {
        instantiate (instance, host.window, true);
    }

    ~Ui() { close(); }

    Ui (const Ui&) = delete;
    Ui& operator= (const Ui&) = delete;

    /** `times` idle calls `apart` from each other, as a host's UI loop makes them. */
    void idle (int times, std::chrono::milliseconds apart = std::chrono::milliseconds (10))
    {
        const auto* iface = static_cast<const LV2UI_Idle_Interface*> (descriptor.extension_data (LV2_UI__idleInterface));
        for (int i = 0; i < times && iface != nullptr && handle != nullptr; ++i)
        {
            iface->idle (handle);
            std::this_thread::sleep_for (apart);
        }
    }

    void close()
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
        handle = nullptr;
    }

    const LV2UI_Descriptor& descriptor;
    HostWindow* const following = nullptr;
    LV2_Feature instanceAccess, parentFeature, mapFeature, idleFeature, resizeFeature;
    LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle self, int width, int height)
    {
        const auto* host = static_cast<Ui*> (self)->following;
        ::XResizeWindow (host->display, host->window, (unsigned int) width, (unsigned int) height);
        ::XFlush (host->display);
        return 0;
    } };
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = nullptr;

private:
    void instantiate (host::Instance& instance, Window parent, bool resizable)
    {
        instanceAccess = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.raw()) };
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        mapFeature = { LV2_URID__map, &host::UridMap::get().mapFeature };
        idleFeature = { LV2_UI__idleInterface, nullptr };
        resizeFeature = { LV2_UI__resize, &resize };
        const LV2_Feature* features[] { &instanceAccess, &parentFeature, &mapFeature, &idleFeature,
                                        resizable ? &resizeFeature : nullptr, nullptr };
        auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
        handle = descriptor.instantiate (&descriptor, VINDRA_LV2_URI, VINDRA_BUNDLE_DIR, write, this, &widget, features);
    }
};
} // namespace hostui
