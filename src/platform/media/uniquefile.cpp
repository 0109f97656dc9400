#include "platform/media/uniquefile.h"

#include "platform/foundation/atomicfile.h"
#include "platform/media/roomreservation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr int kMaxNames = 10000;
constexpr qint64 kCopyChunk = qint64(1) << 20;

// When this run began: a temporary file older than that belongs to a run that is over.
const QDateTime kRunStarted = QDateTime::currentDateTimeUtc();

QString nameFor(const QString& stem, const QString& extension, int n)
{
    // Joined, not formatted: a stem may hold "%1" or "%2" of its own.
    const QString base = n == 1 ? stem : stem + QLatin1Char(' ') + QString::number(n);
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

// What the person is told: the folder they chose or know, never the program's own files.
QString writeFailure(const QString& folder, int error)
{
    const QString where = QDir::toNativeSeparators(folder);
    if (RoomReservation::isOutOfRoom(error)) {
        return QStringLiteral("The disk is full: there is no room for the file in %1.").arg(where);
    }
    return QStringLiteral("The file could not be written into %1 (%2).")
        .arg(where, QString::fromLocal8Bit(std::strerror(error)));
}

// Makes the folder and those above it that are missing; gives the system's reason when one
// cannot be made (0 when the folder is there), which a bare yes or no from QDir would lose.
int makeFolder(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString built;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(built);
        if (::mkdir(name.constData(), 0777) == 0) {
            continue;
        }
        const int error = errno;
        struct stat status
        {
        };
        if (::stat(name.constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                continue;
            }
            // A file where the folder belongs: mkdir says "File exists", which tells less.
            return ENOTDIR;
        }
        return error;
    }
    return 0;
}

std::optional<QString> folderFailure(const QString& folder)
{
    const int error = makeFolder(folder);
    if (error == 0) {
        return std::nullopt;
    }
    return QStringLiteral("The folder %1 cannot be created (%2).")
        .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error)));
}

// The hidden file a save writes before it takes its name. Removed unless it was placed.
class PartialFile
{
  public:
    explicit PartialFile(const QString& folder)
        : m_name(QFile::encodeName(QDir(folder).filePath(QStringLiteral(".partial-XXXXXX"))))
    {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
        m_error = m_fd < 0 ? errno : 0;
        m_created = m_fd >= 0;
    }
    ~PartialFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (m_created && !m_kept) {
            ::unlink(m_name.constData());
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    [[nodiscard]] int error() const { return m_error; }
    [[nodiscard]] QString path() const { return QFile::decodeName(m_name); }

    // Every byte or the reason why not: a short write is retried, so that the call that fails
    // reports the cause (a full disk) instead of leaving it unknown.
    bool write(const char* data, qint64 size)
    {
        if (!writeWhole(m_fd, data, size)) {
            m_error = errno;
            return false;
        }
        return true;
    }
    // On the disk before it takes its name, so that no short file appears under a good name.
    bool finish()
    {
        if (::fdatasync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_error = errno;
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        return true;
    }
    void keep() { m_kept = true; }

  private:
    QByteArray m_name;
    int m_fd = -1;
    int m_error = 0;
    bool m_created = false;
    bool m_kept = false;
};

// A name is taken by anything there, a link to nowhere included.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Gives the written file the first free name.
Result<QString> place(PartialFile& temporary, const QString& folder, const QString& stem,
                      const QString& extension)
{
    const QDir dir(folder);
    const QString where = QDir::toNativeSeparators(folder);
    for (int n = 1; n <= kMaxNames; ++n) {
        const QString target = dir.filePath(nameFor(stem, extension, n));
        if (isTaken(target)) {
            continue;
        }
        // The rename refuses to replace a file that appeared since the test above.
        QFile written(temporary.path());
        if (written.rename(target)) {
            temporary.keep();
            QFile::setPermissions(target,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return target;
        }
        // Something else on the machine removed the bytes before they got their name.
        if (!isTaken(temporary.path())) {
            return failure(QStringLiteral("The file being saved into %1 was deleted before the save ended; "
                                          "nothing was saved.")
                               .arg(where));
        }
        // Only a name taken meanwhile is worth trying the next one for.
        if (!isTaken(target)) {
            return failure(QStringLiteral("The file could not be saved into %1 (%2).")
                               .arg(where, written.errorString()));
        }
    }
    return failure(QStringLiteral("There is no free file name for %1 in %2.").arg(stem, where));
}

} // namespace

QString UniqueFile::safeStem(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\')) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    out = out.simplified();
    // No hidden files, and no leftovers of "../" at the start.
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' '))) {
        out.remove(0, 1);
    }
    // Leave room for the counter and the extension within the usual 255-byte limit.
    while (out.toUtf8().size() > 200) {
        out.chop(1);
    }
    return out.isEmpty() ? QStringLiteral("Untitled") : out;
}

Result<QString> UniqueFile::write(const QString& folder, const QString& stem, const QString& extension,
                                  const QByteArray& data)
{
    if (const auto cannot = folderFailure(folder)) {
        return failure(*cannot);
    }
    PartialFile temp(folder);
    if (!temp.isOpen()) {
        return failure(writeFailure(folder, temp.error()));
    }
    if (!temp.write(data.constData(), data.size()) || !temp.finish()) {
        return failure(writeFailure(folder, temp.error()));
    }
    return place(temp, folder, stem, extension);
}

Result<QString> UniqueFile::copy(const QString& source, const QString& folder, const QString& stem,
                                 const QString& extension)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        // The source is one of the program's own files: its path means nothing to the person.
        return failure(QStringLiteral("The file to save could not be read (%1).").arg(in.errorString()));
    }
    if (const auto cannot = folderFailure(folder)) {
        return failure(*cannot);
    }
    PartialFile temp(folder);
    if (!temp.isOpen()) {
        return failure(writeFailure(folder, temp.error()));
    }
    while (!in.atEnd()) {
        const QByteArray buffer = in.read(kCopyChunk);
        if (buffer.isEmpty()) {
            return failure(QStringLiteral("The file to save could not be read (%1).").arg(in.errorString()));
        }
        if (!temp.write(buffer.constData(), buffer.size())) {
            return failure(writeFailure(folder, temp.error()));
        }
    }
    if (!temp.finish()) {
        return failure(writeFailure(folder, temp.error()));
    }
    return place(temp, folder, stem, extension);
}

int UniqueFile::removeLeftovers(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\.partial-[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Only a regular file of ours from an earlier run: one being written now is newer.
        if (entry.isSymLink() || !entry.isFile() || !ours.match(entry.fileName()).hasMatch() ||
            entry.lastModified() >= kRunStarted) {
            continue;
        }
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace platform
