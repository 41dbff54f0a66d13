#pragma once

// Counts the heap calls (malloc, calloc, realloc, free, aligned forms) that the calling thread
// makes while a HeapCallWatch is alive. The allocator functions are replaced for the whole test
// process (HeapCalls.cpp) and forward to glibc's own; a sanitizer build keeps its allocator and
// counts nothing.

namespace heapcalls
{
/** True where the allocator is replaced and counts are meaningful. */
bool available();

/** Heap calls made by this thread while watched, since the thread started. */
long countOnThisThread();

/** Counts this thread's heap calls while it lives. */
class Watch
{
public:
    Watch();
    ~Watch();
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};
} // namespace heapcalls
