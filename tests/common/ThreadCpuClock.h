#pragma once

// The calling thread's CPU time: what a call costs, without the time a loaded machine keeps the
// thread waiting for a core.

#include <ctime>

namespace cpuclock
{
inline double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}
} // namespace cpuclock
