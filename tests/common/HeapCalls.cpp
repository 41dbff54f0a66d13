#include "HeapCalls.h"

#include <cerrno>
#include <cstddef>

// One test for every place that decides whether counting is possible: the sanitizers bring their
// own allocator, and the replacement below uses glibc's exported internal names.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VINDRA_COUNT_HEAP_CALLS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VINDRA_COUNT_HEAP_CALLS 0
 #endif
#endif
#if ! defined(VINDRA_COUNT_HEAP_CALLS) && ! defined(__GLIBC__)
 #define VINDRA_COUNT_HEAP_CALLS 0
#endif
#ifndef VINDRA_COUNT_HEAP_CALLS
 #define VINDRA_COUNT_HEAP_CALLS 1
#endif

namespace heapcalls
{
namespace
{
// Plain thread-locals of the executable itself: reading them never allocates.
thread_local bool watching = false;
thread_local long calls = 0;

/** Break here (gdb: `break heapcalls::noteHeapCall`) to see who touched the heap while watched. */
[[gnu::noinline]] void noteHeapCall() noexcept
{
    ++calls;
    asm volatile ("" ::: "memory");
}
} // namespace

bool available() { return VINDRA_COUNT_HEAP_CALLS != 0; }
long countOnThisThread() { return calls; }
Watch::Watch() noexcept { watching = true; }
Watch::~Watch() { watching = false; }

inline void noteAllocation() noexcept
{
    if (watching)
        noteHeapCall();
}

inline void noteRelease (void* block) noexcept
{
    if (watching && block != nullptr)
        noteHeapCall();
}
} // namespace heapcalls

#if VINDRA_COUNT_HEAP_CALLS
// malloc and its family, replaced for the whole process with glibc's own allocator under its
// exported internal names. The C++ runtime's operator new and delete call these, so they need no
// replacement of their own.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    heapcalls::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    heapcalls::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    heapcalls::noteAllocation();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    heapcalls::noteRelease (block);
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size)
{
    heapcalls::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    heapcalls::noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    heapcalls::noteAllocation();
    // A power of two and a multiple of the pointer size, as POSIX asks.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}
}
#endif
