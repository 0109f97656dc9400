#pragma once

namespace platform {

// Clears what saves cut short by a killed run left in the desktop album and outbox: the hidden
// temporary files of UniqueFile, and nothing else. Called once as the program starts.
void removeUnfinishedSaves();

} // namespace platform
