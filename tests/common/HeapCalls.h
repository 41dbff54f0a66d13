#pragma once

// Counts the heap calls the calling thread makes while a heapcalls::Watch is alive: malloc,
// calloc, realloc, free of a block and the aligned forms, from any library in the process (the
// plug-in and the framework included). C++'s new and delete reach the same functions through the
// C++ runtime, so they are counted as well. HeapCalls.cpp replaces glibc's allocator entry points
// for the whole test executable; where it cannot (a sanitizer owns the allocator, or the C
// library is not glibc) nothing is counted and available() says so.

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
    Watch() noexcept;
    ~Watch();
    Watch (const Watch&) = delete;
    Watch& operator= (const Watch&) = delete;
};
} // namespace heapcalls
