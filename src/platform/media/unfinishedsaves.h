#pragma once

namespace platform {

// Clears what saves cut short by a killed run left in the desktop album and outbox: the hidden
// temporary files of UniqueFile, and nothing else. Called once as the program starts, and only by
// the copy that holds the home's lock: a file of another process's save under way looks the same.
void removeUnfinishedSaves();

} // namespace platform
