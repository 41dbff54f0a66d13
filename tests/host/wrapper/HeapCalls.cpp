#include "HeapCalls.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define VINDRA_COUNT_HEAP_CALLS 0
#else
 #define VINDRA_COUNT_HEAP_CALLS 1
#endif

namespace heapcalls
{
namespace
{
// Plain thread-locals of the executable itself: reading them never allocates.
thread_local bool watching = false;
thread_local long calls = 0;
} // namespace

bool available() { return VINDRA_COUNT_HEAP_CALLS != 0; }
long countOnThisThread() { return calls; }
Watch::Watch() { watching = true; }
Watch::~Watch() { watching = false; }

inline void note()
{
    if (watching)
        ++calls;
}
} // namespace heapcalls

#if VINDRA_COUNT_HEAP_CALLS
// glibc's allocator under its exported internal names; the definitions below take the public
// names for every library in the process, the plug-in included.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    heapcalls::note();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    heapcalls::note();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    heapcalls::note();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    if (block != nullptr)
        heapcalls::note();
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size)
{
    heapcalls::note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    heapcalls::note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    heapcalls::note();
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *out = block;
    return 0;
}
}
#endif
