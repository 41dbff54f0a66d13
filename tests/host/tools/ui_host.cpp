// A minimal host showing the built plug-in's own UI, in a process of its own:
//
//   vindra_ui_host
//       makes one instance and its UI in a host window on $DISPLAY that takes the sizes the UI
//       asks for, prints "window <id>" (the plug-in's own X window, in decimal), and idles the UI
//       every 33 ms, as jalv does, until it is sent SIGTERM; then closes the UI and ends with
//       status 0.
//
// Each run is a fresh process, as a user's every start of a host is: the framework opens its X
// connection and makes its first editor anew.

#include "LilvHost.h"
#include "EditorUi.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<bool> stopAsked { false };
}

int main()
{
    struct sigaction action {};
    action.sa_handler = [] (int) { stopAsked = true; };
    ::sigaction (SIGTERM, &action, nullptr);

    hostui::HostWindow window;
    const auto* descriptor = hostui::uiDescriptor();
    if (window.display == nullptr || descriptor == nullptr)
        return 2;
    host::Instance instance;
    if (! instance.valid())
        return 3;
    hostui::Ui ui (*descriptor, instance, window);
    if (ui.handle == nullptr)
        return 4;

    std::printf ("window %lu\n", (unsigned long) reinterpret_cast<uintptr_t> (ui.widget));
    std::fflush (stdout);
    while (! stopAsked)
        ui.idle (1, std::chrono::milliseconds (33));
    ui.close();
    return 0;
}
