#pragma once

#include "platform/foundation/backgroundwork.h"

namespace platform {

// Transfers with an online service that a screen is waiting for (an upload, the fetch of its
// result). The program does not need to know; the stage driver does: its virtual clock waits a
// little for them, so a script sees an upload to a local stand-in end at the same moment of the
// show however fast the machine is.
using ServiceTransfers = WorkCounter<struct ServiceTransfersKind>;

} // namespace platform
