/*
 * Both calls reach glibc's allocator and do nothing when built against any other C library.
 */
#include "platform/foundation/freedmemory.h"

#include <malloc.h>

namespace platform {

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void returnFreedMemoryToTheSystem()
{
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace platform
