// A minimal lilv host holding one instance of the built plug-in, in a process of its own:
//
//   vindra_hold_host idle <seconds>
//       instantiates and activates the plug-in, then holds it without running it and without an
//       editor for that long; prints the process's CPU time over the hold in percent of one core.
//   vindra_hold_host render <go-file>
//       renders a chord, prints "ready", waits until <go-file> exists, waits a second more, renders
//       the chord again and prints "rendered" when it sounded and stayed finite (exit status 0).
//
// The idle figure is what scripts/measure-idle-cpu.sh reports; the render mode lets a test take
// the X server away between the two renders.

#include "LilvHost.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1e-6;
}

int hold (double seconds)
{
    host::Instance instance;
    if (! instance.valid())
        return 2;
    std::this_thread::sleep_for (std::chrono::seconds (1)); // start-up work settles
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const double wall = std::chrono::duration<double> (Clock::now() - start).count();
    std::printf ("cpu %.3f %% of one core over %.1f s\n", 100.0 * (cpuSeconds() - cpuBefore) / wall, wall);
    return 0;
}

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
    std::this_thread::sleep_for (std::chrono::seconds (1)); // time for the loss to be noticed
    if (! chordSounds (instance))
        return 4;
    std::printf ("rendered\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "idle" && argc == 3)
        return hold (std::stod (argv[2]));
    if (mode == "render" && argc == 3)
        return renderAcross (argv[2]);
    std::fprintf (stderr, "usage: %s idle <seconds> | render <go-file>\n", argv[0]);
    return 1;
}
