/*
 * Sets the allocator to hand freed memory back to the system, then runs the whole program and
 * returns its exit status.
 */
#include "vellumcastprogram.h"

#include "platform/foundation/freedmemory.h"

int main(int argc, char** argv)
{
    platform::returnFreedMemoryToTheSystem();
    // afterLaunch is left at its empty default here, so nothing runs once the window is up.
    return runVellumcast(argc, argv);
}
