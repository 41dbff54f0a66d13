/*
 * Builds one instance for blocks of up to maxBlock samples and plays six workloads on it in turn.
 * Each workload drives the instance through a callback that runs one block via heapCallsInRun,
 * where a heapcalls::Watch is alive only while the plug-in's own run executes. After every block
 * the test checks that the left output is finite and records its peak, then reports each
 * workload's heap calls and whether it made sound.
 */
#include "common/HeapCalls.h"
#include "LilvHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

// The plug-in as a host runs it, through the framework's LV2 wrapper: after activate, run() makes
// no heap call on the audio thread, whatever the block sizes and however many events come in.

namespace
{
// The instance is constructed for blocks up to this size, and the random workload draws sizes from
// 1 up to it.
constexpr int maxBlock = 8192;

/** Runs one block and returns the heap calls made inside the plug-in's run(). */
long heapCallsInRun (host::Instance& instance, uint32_t samples)
{
    const long before = heapcalls::countOnThisThread();
    // The Watch spans only runPlugin(), the plug-in's run, and not the host's work of filling the
    // buffers around it.
    instance.run (samples, [] (auto&& runPlugin)
    {
        const heapcalls::Watch watch;
        runPlugin();
    });
    return heapcalls::countOnThisThread() - before;
}

// Filler bytes between F0, the manufacturer byte and F7; size must be at least 3 for those three
// framing bytes to stay apart.
std::vector<uint8_t> sysex (size_t size)
{
    std::vector<uint8_t> message (size, 0x11);
    message.front() = 0xF0;
    message[1] = 0x7D; // non-commercial manufacturer id
    message.back() = 0xF7;
    return message;
}

// play gets the instance and a callback that runs one block of the given length, so the test can
// count and check each block.
struct Workload
{
    const char* name;
    std::function<void (host::Instance&, const std::function<void (uint32_t)>&)> play;
};

const Workload workloads[] = {
    { "blocks alternating 256 and 512 samples", [] (host::Instance& instance, const auto& run)
      {
          for (int i = 0; i < 200; ++i)
          {
              if (i % 16 == 0)
                  instance.noteOn (3, 48 + i % 24);
              if (i % 16 == 9)
                  instance.noteOff (0, 48 + (i - 9) % 24);
              instance.position (120.0, i * 0.25);
              run (i % 2 == 0 ? 256 : 512);
          }
      } },
    { "random sizes from 1 to 8192 samples", [] (host::Instance& instance, const auto& run)
      {
          // A fixed seed makes the sizes and notes repeat from run to run.
          std::mt19937 random (27);
          std::uniform_int_distribution<uint32_t> size (1, maxBlock);
          for (int i = 0; i < 200; ++i)
          {
              const uint32_t n = size (random);
              // Each note lands at the block's middle frame, with key 36 to 83 and velocity 1 to
              // 127.
              instance.noteOn (n / 2, 36 + (int) (random() % 48), 1 + (int) (random() % 127));
              run (n);
          }
      } },
    { "runs of zero samples between short blocks", [] (host::Instance& instance, const auto& run)
      {
          for (int i = 0; i < 100; ++i)
          {
              if (i == 1)
                  instance.noteOn (0, 64);
              if (i % 3 == 0)
                  instance.position (96.0, i * 0.5);
              // Even iterations run zero samples; the position update on i = 0, 6, 12, ... is
              // pending on such a run.
              run (i % 2 == 0 ? 0 : 64);
          }
      } },
    { "blocks of 1,000 notes on and off", [] (host::Instance& instance, const auto& run)
      {
          for (int round = 0; round < 3; ++round)
          {
              // A note at every frame 0 to 999 of the 1024-sample block, keys cycling 24 to 103.
              for (uint32_t i = 0; i < 1000; ++i)
                  instance.noteOn (i, 24 + (int) (i % 80), 1 + (int) (i % 127));
              run (1024);
              for (uint32_t i = 0; i < 1000; ++i)
                  instance.noteOff (i, 24 + (int) (i % 80));
              run (1024);
          }
      } },
    { "patch:Get for every value, answered over the runs of a small output buffer", [] (host::Instance& instance, const auto& run)
      {
          // Per the workload's name, a small output buffer spreads the patch:Get answers over
          // several runs; it is set back to atomCapacity after the loop so later workloads get the
          // full buffer.
          instance.outputCapacity = 1024;
          for (int i = 0; i < 40; ++i)
          {
              if (i % 10 == 0)
                  instance.patchGet();
              instance.patchGet ("a_niva");
              instance.noteOn (0, 48 + i % 24);
              instance.noteOff (100, 48 + i % 24);
              run (256);
          }
          instance.outputCapacity = host::Instance::atomCapacity;
      } },
    { "a 4 KB system-exclusive message among notes", [] (host::Instance& instance, const auto& run)
      {
          for (int i = 0; i < 4; ++i)
          {
              instance.noteOn (0, 60);
              instance.midiBytes (10, sysex (4096));
              instance.noteOff (500, 60);
              run (512);
          }
      } },
};

TEST (WrapperRealtime, RunMakesNoHeapCallsAfterActivate)
{
    if (! heapcalls::available())
        GTEST_SKIP() << "the allocator is the sanitizer's in this build";

    host::Instance instance (48000.0, maxBlock);
    ASSERT_TRUE (instance.valid());

    // All workloads share this instance in order, so each starts from the state the one before
    // left.
    for (const auto& workload : workloads)
    {
        long calls = 0, runs = 0;
        float peak = 0.0f;
        workload.play (instance, [&] (uint32_t n)
        {
            calls += heapCallsInRun (instance, n);
            ++runs;
            for (float s : instance.left)
            {
                ASSERT_TRUE (std::isfinite (s));
                peak = std::max (peak, std::abs (s));
            }
        });
        EXPECT_EQ (calls, 0) << workload.name << ": " << calls << " heap calls in " << runs << " runs";
        EXPECT_GT (peak, 0.0f) << workload.name << ": the notes must sound";
    }
}
} // namespace
