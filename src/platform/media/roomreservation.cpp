/*
 * Reserves room for a moment to test whether it exists: a hidden file is made in the nearest
 * existing folder, `bytes` are allocated to it, and it is removed at once. Only a full disk, a
 * spent quota or a file-size limit count as lacking room.
 */
#include "platform/media/roomreservation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool RoomReservation::isOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool RoomReservation::lacksRoomFor(const QString& folder, qint64 bytes)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Climbs to the nearest folder that exists; reaching the root with none found answers false.
    while (!QFileInfo(existing).exists()) {
        const QString up = QFileInfo(existing).path();
        if (up == existing) {
            return false;
        }
        existing = up;
    }
    QByteArray name = QFile::encodeName(QDir(existing).filePath(QStringLiteral(".room-XXXXXX")));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        // Even an empty file needs a directory entry and an inode.
        return isOutOfRoom(errno);
    }
    const int error = ::posix_fallocate(fd, 0, bytes);
    ::close(fd);
    ::unlink(name.constData());
    return isOutOfRoom(error);
}

} // namespace platform
