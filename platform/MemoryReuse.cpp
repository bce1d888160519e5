#include "platform/MemoryReuse.h"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

bool KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Every block from the heap, none from a mapping of its own; INT_MAX is the largest value
    // mallopt takes and twice the largest bitmap (MaxImageBytes). Some glibc versions refuse a
    // threshold above half their heap size (32 MiB); there no mapping at all does the same.
    if (mallopt(M_MMAP_THRESHOLD, INT_MAX) != 1 && mallopt(M_MMAP_MAX, 0) != 1)
        return false;
    // And a free top of the heap is never handed back.
    return mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;
#else
    return false;
#endif
}

}  // namespace platform
