#pragma once

// Replaces malloc and its family for the whole process (every library in it, the plug-in
// included) with glibc's own allocator under its exported internal names, calling two hooks on
// the way. Include it in exactly one file of a test executable, and define there:
//   void heapHookAllocation() noexcept;        // malloc, calloc, realloc and the aligned forms
//   void heapHookRelease (void* block) noexcept; // free, the pointer as given
// A sanitizer build owns the allocator: leave this header out there.

#include <cerrno>
#include <cstddef>

void heapHookAllocation() noexcept;
void heapHookRelease (void* block) noexcept;

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    heapHookAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    heapHookAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, size_t size)
{
    heapHookAllocation();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    heapHookRelease (block);
    __libc_free (block);
}

void* memalign (size_t alignment, size_t size)
{
    heapHookAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    heapHookAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    heapHookAllocation();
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
