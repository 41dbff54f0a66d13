#pragma once

// Ends the test process with a message when a watched call outlasts its time limit. A call that
// never returns cannot be stopped from another thread, and a test that waited for it would hold
// up the whole run until CTest's own timeout; this reports the call that hung within seconds.
// Arming is two atomic stores, so it can watch every call of a loop of a hundred thousand.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testwatch
{
class Watchdog
{
public:
    explicit Watchdog (std::chrono::milliseconds limitIn) : limit (limitIn), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

    /** Runs fn() on this thread; `what` (kept alive by the caller for the call) names it in the
        message should it not return in time. */
    template <typename Fn>
    decltype (auto) run (const std::string& what, Fn&& fn)
    {
        const Armed armed (*this, what);
        return fn();
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Armed
    {
        Armed (Watchdog& w, const std::string& what) : dog (w)
        {
            dog.current.store (&what);
            dog.startedAt.store (Clock::now().time_since_epoch().count());
        }
        ~Armed() { dog.startedAt.store (0); }
        Watchdog& dog;
    };

    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! wake.wait_for (lock, std::chrono::milliseconds (20), [this] { return stopping; }))
        {
            const auto started = startedAt.load();
            if (started == 0 || Clock::now() - Clock::time_point (Clock::duration (started)) < limit)
                continue;
            std::fprintf (stderr, "\nFAILED: no return within %lld ms from %s\n", (long long) limit.count(), current.load()->c_str());
            std::fflush (stderr);
            std::_Exit (1);
        }
    }

    const std::chrono::milliseconds limit;
    std::atomic<Clock::rep> startedAt { 0 };
    std::atomic<const std::string*> current { nullptr };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
} // namespace testwatch
