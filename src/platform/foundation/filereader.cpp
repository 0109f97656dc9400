#include "platform/foundation/filereader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

Result<QByteArray> readRegularFile(const QString& path, qint64 maximumSize)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO (whose writer may never come) returns at once; the
    // descriptor's own type is checked next, which also closes the gap between a look at the path
    // and the open.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failure(systemError(QStringLiteral("cannot open"), path));
    FdCloser closer{fd};
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return failure(systemError(QStringLiteral("cannot examine"), path));
    if (!S_ISREG(info.st_mode))
        return failure(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.st_size > maximumSize)
        return failure(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maximumSize));

    // The size seen above may change under us; read at most one byte past the limit so that a
    // file still growing is told apart from one that fits.
    QByteArray data;
    data.resize(qsizetype(info.st_size) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > maximumSize)
                return failure(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maximumSize));
            data.resize(qsizetype(std::min<qint64>(maximumSize + 1, std::max<qint64>(filled * 2, 4096))));
        }
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(systemError(QStringLiteral("cannot read"), path));
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maximumSize)
        return failure(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maximumSize));
    data.resize(qsizetype(filled));
    return data;
}

} // namespace platform
