/*
 * Opens a path for reading through libsndfile only when it names a regular file. The libsndfile
 * handle and the descriptor under it are tied to one move-only owner.
 */
#include "platform/audio/soundfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<SoundFile> SoundFile::openForReading(const QString& path)
{
    // Opened without waiting, so that a pipe with no writer cannot hold us before the check.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return failure(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat status
    {
    };
    // fstat checks the opened descriptor itself, so the file tested is the file that is read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return failure(QStringLiteral("%1: not a regular file").arg(path));
    }
    // Blocking mode is restored for libsndfile's reads; if the flags cannot be read, they are left
    // as they are.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    SF_INFO info{};
    // The descriptor stays ours, whether libsndfile takes the file or not.
    SNDFILE* file = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (!file) {
        // With a null handle, sf_strerror gives the error of the failed open.
        const QString reason = QString::fromUtf8(sf_strerror(nullptr));
        ::close(descriptor);
        return failure(QStringLiteral("%1: %2").arg(path, reason));
    }
    return SoundFile(file, descriptor, info);
}

// The source is left with no handle and descriptor -1, so its destructor closes nothing.
SoundFile::SoundFile(SoundFile&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_info(other.m_info)
{
}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_file = std::exchange(other.m_file, nullptr);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_info = other.m_info;
    }
    return *this;
}

SoundFile::~SoundFile()
{
    close();
}

// libsndfile's handle is closed before the descriptor it reads from.
void SoundFile::close()
{
    if (m_file) {
        sf_close(m_file);
        m_file = nullptr;
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

} // namespace platform
