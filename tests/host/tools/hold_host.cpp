// A minimal lilv host holding one instance of the built plug-in, in a process of its own:
//
//   vindra_hold_host render <go-file>
//       renders a chord, prints "ready", waits until <go-file> exists, waits a second more, renders
//       the chord again and prints "rendered" when it sounded and stayed finite (exit status 0).
//
// It lets a test take the X server away between the two renders. (The idle cost of a held
// instance is measured by bench/host/host_speed.cpp, beside other plug-ins.)

#include "LilvHost.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

bool chordSounds (host::Instance& instance)
{
    for (int note : { 48, 55, 60, 64 })
        instance.noteOn (0, note);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        instance.run (512);
        for (float s : instance.left)
        {
            if (! std::isfinite (s))
                return false;
            peak = std::max (peak, std::abs (s));
        }
    }
    for (int note : { 48, 55, 60, 64 })
        instance.noteOff (0, note);
    instance.run (512);
    return peak > 1.0e-3f;
}

int renderAcross (const std::string& goFile)
{
    host::Instance instance;
    if (! instance.valid() || ! chordSounds (instance))
        return 2;
    std::printf ("ready\n");
    std::fflush (stdout);
    const auto deadline = Clock::now() + std::chrono::seconds (60);
    while (::access (goFile.c_str(), F_OK) != 0)
    {
        if (Clock::now() > deadline)
            return 3;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // A fixed wait, as what is checked is that nothing happens: noticing the loss takes the
    // framework milliseconds, and a host that it ended then would not render below. On a machine
    // so busy that the notice comes later, the check passes untested; it never fails wrongly.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    if (! chordSounds (instance))
        return 4;
    std::printf ("rendered\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 3)
        return renderAcross (argv[2]);
    std::fprintf (stderr, "usage: %s render <go-file>\n", argv[0]);
    return 1;
}
