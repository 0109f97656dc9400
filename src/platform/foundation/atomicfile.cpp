#include "platform/foundation/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
QString systemError(const QString& what, const QString& path, int error)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// The temporary file until it has been renamed over the target: removed on every failure.
class TemporaryFile
{
  public:
    explicit TemporaryFile(QByteArray pattern) : m_name(std::move(pattern))
    {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_created && !m_renamed)
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] bool isOpen() const { return m_created; }
    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] const QByteArray& name() const { return m_name; }
    // Closes the descriptor; a delayed write error may surface only here.
    [[nodiscard]] int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }
    void markRenamed() { m_renamed = true; }

  private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_created = false;
    bool m_renamed = false;
};

} // namespace

bool writeWhole(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& data, int permissions)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QDir().mkpath(folder);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    TemporaryFile temp(target + ".XXXXXX");
    if (!temp.isOpen())
        return failure(systemError(QStringLiteral("cannot create a file beside"), path, errno));

    // The new file keeps the permissions of the one it replaces.
    struct stat old = {};
    mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (permissions >= 0)
        mode = mode_t(permissions) & 07777;
    if (::fchmod(temp.fd(), mode) != 0 && permissions >= 0)
        return failure(systemError(QStringLiteral("cannot set the permissions of"), path, errno));

    if (!writeWhole(temp.fd(), data.constData(), data.size()))
        return failure(systemError(QStringLiteral("cannot write"), path, errno));
    // The data must be on the disk before the rename makes it the file: otherwise a full disk or
    // a crash can leave an empty or short file under the good name.
    if (::fdatasync(temp.fd()) != 0)
        return failure(systemError(QStringLiteral("cannot flush"), path, errno));
    if (temp.close() != 0)
        return failure(systemError(QStringLiteral("cannot close"), path, errno));
    if (::rename(temp.name().constData(), target.constData()) != 0)
        return failure(systemError(QStringLiteral("cannot replace"), path, errno));
    temp.markRenamed();
    // The folder itself is not flushed: after a power cut the rename may be lost, which leaves
    // the old file, still whole.
    return {};
}

} // namespace platform
