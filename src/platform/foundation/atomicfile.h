#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Replaces a file's contents in one step: the bytes go to a new file beside the target, are
// forced to the disk, and only then renamed over the target. Every step is checked, the flush
// included, so a full disk or a failing device is an error and the old file stays as it was;
// a process killed at any moment leaves the old file or the new one, never a mix of the two.
// The folder is created when missing.
[[nodiscard]] Result<void> writeFileAtomically(const QString& path, const QByteArray& data);

} // namespace platform
