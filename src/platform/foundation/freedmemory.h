#pragma once

namespace platform {

// Hands the memory freed by a large piece of work (a movie export, a cut of the user's video)
// back to the system. The allocator keeps freed blocks for the next allocation, which a
// long-running program on a desktop rarely makes in that size again: without this, what one
// export used stays resident until the program ends. Safe on any thread.
void giveBackFreedMemory();

} // namespace platform
