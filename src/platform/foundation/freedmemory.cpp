#include "platform/foundation/freedmemory.h"

#include <malloc.h>

namespace platform {

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace platform
