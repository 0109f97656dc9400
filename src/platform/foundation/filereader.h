#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Reads a file the program keeps for itself (a cache, a setting, a small record) without trusting
// what sits at the path: only a regular file is read (a symlink is followed to one), and never
// more than maximumSize bytes. A FIFO, a device such as /dev/zero, a directory, or a file larger
// than the limit is an error, so a hostile home folder can neither hang the program nor make it
// allocate without bound.
[[nodiscard]] Result<QByteArray> readRegularFile(const QString& path, qint64 maximumSize);

} // namespace platform
