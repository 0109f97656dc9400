#pragma once

namespace platform {

// Hands the memory freed by a large piece of work (a movie export, a cut of the user's video)
// back to the system. The allocator keeps freed blocks for the next allocation, which a
// long-running program on a desktop rarely makes in that size again: without this, what one
// export used stays resident until the program ends. Safe on any thread.
void giveBackFreedMemory();

// Sets the allocator up so that what a large piece of work frees can go back to the system:
// its worker threads share two pools instead of one each (a pool of each of the export's
// threads kept a few megabytes for good), and a block of a megabyte or more (a picture of
// the whole stage, a frame of a movie) is mapped on its own and unmapped when freed, instead
// of staying in a pool where one small block left beside it holds it. Smaller blocks, such as
// the TV's pictures that come and go ten times a second, stay in the pools: mapping each anew
// costs the idle stage more processor time. Call it first thing in main(), before any thread
// starts.
void returnFreedMemoryToTheSystem();

} // namespace platform
