/* A library that is not ours, for the leak rule's planted leaks: built without debug information
   and loaded from a folder outside the project, as a library of the system would be. */
#include <stdlib.h>
#include <string.h>

/* What a library keeps from its start-up to the end, as some of the system's do. */
__attribute__((constructor)) static void keepAtStartUp(void)
{
    char* kept = malloc(120);
    if (kept)
        memset(kept, 1, 120);
}

/* An object the library makes for its caller, which the caller must release. */
void* outside_make(size_t size)
{
    void* made = malloc(size);
    if (made)
        memset(made, 2, size);
    return made;
}
