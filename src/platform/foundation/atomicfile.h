#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Writes every byte to an open descriptor, retrying short writes and interruptions, so that the
// call that fails leaves the cause in errno (a descriptor that takes nothing more: ENOSPC).
[[nodiscard]] bool writeWhole(int fd, const char* data, qint64 size);

// Replaces a file's contents in one step: the bytes go to a new file beside the target, are
// forced to the disk, and only then renamed over the target. Every step is checked, the flush
// included, so a full disk or a failing device is an error and the old file stays as it was;
// a process killed at any moment leaves the old file or the new one, never a mix of the two.
// The folder is created when missing. The new file keeps the permissions of the one it replaces
// (0644 for a new one) unless `permissions` says otherwise; a file holding a secret passes 0600,
// so that it is never readable by others, not even for a moment.
[[nodiscard]] Result<void> writeFileAtomically(const QString& path, const QByteArray& data,
                                               int permissions = -1);

} // namespace platform
