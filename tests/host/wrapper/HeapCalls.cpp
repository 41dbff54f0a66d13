/*
 * Counts this thread's heap calls: heapHookAllocation and heapHookRelease pass each call to note,
 * which counts only while a Watch is alive; sanitizer builds define neither hook.
 */
#include "HeapCalls.h"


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
// Never reset, so counts from successive watches add up.
thread_local long calls = 0;
} // namespace

bool available() { return VINDRA_COUNT_HEAP_CALLS != 0; }
long countOnThisThread() { return calls; }
Watch::Watch() { watching = true; }
Watch::~Watch() { watching = false; }

inline void note() noexcept
{
    if (watching)
        ++calls;
}
} // namespace heapcalls

#if VINDRA_COUNT_HEAP_CALLS
 #include "../../common/GlibcHeapHooks.h"

void heapHookAllocation() noexcept { heapcalls::note(); }

void heapHookRelease (void* block) noexcept
{
    // Releasing null is not counted.
    if (block != nullptr)
        heapcalls::note();
}
#endif
