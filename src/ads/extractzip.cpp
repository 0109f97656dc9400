#include "extractzip.h"

#include "ads/freespacereserve.h"

#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/notificationcenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unzip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kCancelNotification = QStringLiteral("ksxcanceldownloadorextract");
const QString kStart = QStringLiteral("zipArchiveNotificationStart");
const QString kProgress = QStringLiteral("zipArchiveNotificationProgress");
const QString kDone = QStringLiteral("zipArchiveNotificationDone");
const QString kFailed = QStringLiteral("zipArchiveNotificationFailed");

constexpr int kBufferSize = 16384;
// How long the quit waits for an extraction under way, which it lets run to its end.
constexpr int kQuitWaitMs = 3000;
constexpr std::size_t kMaxNameLength = 1024;
// Entries made on Unix keep their file mode in the upper half of the external attributes.
constexpr unsigned kUnixHost = 3;

struct ZipCloser
{
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

struct Entry
{
    QString name;
    bool folder = false;
    bool symlink = false;
};

// Whether the entries need a folder where another entry, or the folder's own marker file, is a
// file ("a.jpg" and "a.jpg/b.jpg", or "vad_d/x.jpg"). Such an archive can never be written,
// whatever the disk: it is refused as an archive, not failed as a full disk.
bool entriesCollide(const std::vector<Entry>& entries)
{
    QSet<QString> files{QStringLiteral("vad_d"), QStringLiteral("vad_e")};
    QSet<QString> folders;
    for (const Entry& e : entries) {
        const QString body = e.name.endsWith(QLatin1Char('/')) ? e.name.chopped(1) : e.name;
        if (e.folder) {
            folders.insert(body);
        } else if (!e.symlink) {
            files.insert(body);
        }
        for (qsizetype slash = body.indexOf(QLatin1Char('/')); slash >= 0;
             slash = body.indexOf(QLatin1Char('/'), slash + 1)) {
            folders.insert(body.left(slash));
        }
    }
    return files.intersects(folders);
}

// Whether every name fits the file system under `root`: each segment within its name limit and the
// whole path within the path limit. A name that does not fit is the archive's fault, not the
// disk's, and must not be taken for a full disk.
bool namesFit(const std::vector<Entry>& entries, const QString& root)
{
    QString probe = root;
    while (!probe.isEmpty() && !QFileInfo(probe).isDir()) {
        probe = QFileInfo(probe).path();
    }
    const long nameMax = pathconf(QFile::encodeName(probe).constData(), _PC_NAME_MAX);
    const long pathMax = pathconf(QFile::encodeName(probe).constData(), _PC_PATH_MAX);
    const qsizetype rootLength = QFile::encodeName(root).size();
    for (const Entry& e : entries) {
        const QByteArray encoded = QFile::encodeName(e.name);
        if (pathMax > 0 && rootLength + 1 + encoded.size() >= pathMax) {
            return false;
        }
        for (const QByteArray& segment : encoded.split('/')) {
            if (nameMax > 0 && segment.size() > nameMax) {
                return false;
            }
        }
    }
    return true;
}

// Whether the failure just seen (errno) is the entry name's, which no amount of room mends.
bool refusedName(int error)
{
    return error == ENAMETOOLONG || error == EILSEQ || error == EINVAL;
}

// The current entry's name and kind; false when the reader cannot describe it.
bool describeCurrent(unzFile zip, Entry& entry, std::uint64_t& size)
{
    unz_file_info64 info{};
    std::array<char, kMaxNameLength + 1> name{};
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename > kMaxNameLength) {
        return false;
    }
    entry.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(info.size_filename));
    entry.folder = entry.name.endsWith(QLatin1Char('/'));
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    entry.symlink = (info.version >> 8) == kUnixHost && (mode & S_IFMT) == S_IFLNK;
    size = info.uncompressed_size;
    return true;
}

// Writes the checked entries under `root`, noting every file it makes in `made`: 0, or the
// failure code.
int writeEntries(unzFile zip, const std::vector<Entry>& entries, const QString& root,
                 const std::function<bool()>& cancelled, const std::function<void(float)>& progress,
                 std::vector<QString>& made)
{
    const std::uint64_t n = entries.size();
    if (unzGoToFirstFile(zip) != UNZ_OK) {
        return ExtractZip::kArchiveError;
    }
    std::vector<char> buffer(kBufferSize);
    for (std::uint64_t i = 0; i < n && !(cancelled && cancelled()); ++i) {
        if (i > 0) {
            const int moved = unzGoToNextFile(zip);
            if (moved == UNZ_END_OF_LIST_OF_FILE) {
                break;
            }
            if (moved != UNZ_OK) {
                return ExtractZip::kArchiveError;
            }
        }
        const Entry& entry = entries[i];
        if (entry.folder || entry.symlink) {
            continue;
        }
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + entry.name);
        if (!target.startsWith(root + QLatin1Char('/'))) {
            return ExtractZip::kArchiveError;
        }
        // Only a file is ever removed here: a folder in the way is a failure, never deleted.
        if (QFileInfo(target).isDir() || (QFileInfo::exists(target) && !QFile::remove(target))) {
            platform::logWarning(QStringLiteral("Cannot delete file %1").arg(target));
            return ExtractZip::kFileSystemError;
        }
        errno = 0;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            const int error = errno;
            platform::logWarning(QStringLiteral("Cannot create file %1").arg(target));
            return refusedName(error) ? ExtractZip::kArchiveError : ExtractZip::kFileSystemError;
        }
        QFile out(target);
        made.push_back(target);
        platform::logDebug(QStringLiteral("creating file at path %1").arg(target));
        errno = 0;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const int error = errno;
            platform::logWarning(QStringLiteral("Cannot create file %1").arg(target));
            return refusedName(error) ? ExtractZip::kArchiveError : ExtractZip::kFileSystemError;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            return ExtractZip::kArchiveError;
        }
        int code = 0;
        for (;;) {
            const int count = unzReadCurrentFile(zip, buffer.data(), kBufferSize);
            if (count == 0) {
                break;
            }
            // A negative count is the reader's failure, not the end of the entry.
            if (count < 0) {
                platform::logWarning(QStringLiteral("Cannot read from file %1").arg(target));
                code = ExtractZip::kArchiveError;
                break;
            }
            if (out.write(buffer.data(), count) != count) {
                platform::logWarning(QStringLiteral("Cannot write to file, disk full"));
                code = ExtractZip::kFileSystemError;
                break;
            }
        }
        // Closing the entry is where a damaged entry shows as a checksum mismatch.
        const int closed = unzCloseCurrentFile(zip);
        if (code == 0 && closed != UNZ_OK) {
            platform::logWarning(QStringLiteral("Cannot read from file %1").arg(target));
            code = ExtractZip::kArchiveError;
        }
        if (code == 0 && !out.flush()) {
            code = ExtractZip::kFileSystemError;
        }
        out.close();
        if (code != 0) {
            return code;
        }
        if (progress) {
            progress(static_cast<float>(i) / static_cast<float>(n));
        }
    }
    return 0;
}

} // namespace

ExtractZip::ExtractZip(const QString& zipPath, const QString& destPath, const void* item)
    : m_inPath(zipPath), m_outPath(destPath), m_item(item)
{
}

ExtractZip::~ExtractZip()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ExtractZip::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0))) {
        return false;
    }
    // A folder entry carries one trailing "/"; every segment before it must be a real name.
    const QString body = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
    const QStringList segments = body.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return false;
        }
    }
    // The extract folder keeps its own state in these two files.
    if (segments.size() == 1 && (body == QLatin1String("vad_d") || body == QLatin1String("vad_e"))) {
        return false;
    }
    return true;
}

void ExtractZip::startExtracting()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kStart, m_item, m_item);
    center.addObserver(
        this, kCancelNotification, [this](const platform::Notification&) { m_cancelAndLock = true; }, m_item);
    // The main thread made the object and lets it go, with its thread, once the extraction is
    // over. Quitting does not stop the extraction (a stopped one would lose its archive); it
    // waits a little for its end.
    platform::BackgroundTasks::startReleasing(
        [this] {
            finish(extractArchive(
                m_inPath, m_outPath, [this] { return m_cancelAndLock.load(); },
                [this](float progress) { updateProgress(progress); }));
        },
        [this] { delete this; }, kQuitWaitMs);
}

int ExtractZip::extractArchive(const QString& zipPath, const QString& destPath,
                               const std::function<bool()>& cancelled,
                               const std::function<void(float)>& progress)
{
    ZipHandle zip(unzOpen64(QFile::encodeName(zipPath).constData()));
    unz_global_info64 global{};
    if (!zip || unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry > kMaxEntries) {
        return kArchiveError;
    }
    const std::uint64_t n = global.number_entry;
    if (n == 0) {
        return 0;
    }

    // The whole archive is checked before the first byte is written, so a refused archive leaves
    // the destination as it was.
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const int moved = i == 0 ? unzGoToFirstFile(zip.get()) : unzGoToNextFile(zip.get());
        Entry entry;
        std::uint64_t size = 0;
        if (moved != UNZ_OK || !describeCurrent(zip.get(), entry, size) || !isSafeEntryName(entry.name)) {
            return kArchiveError;
        }
        total += size;
        if (total > kMaxTotalBytes) {
            return kArchiveError;
        }
        entries.push_back(entry);
    }
    const QString root = QDir::cleanPath(QFileInfo(destPath).absoluteFilePath());
    if (entriesCollide(entries) || !namesFit(entries, root)) {
        return kArchiveError;
    }

    // The declared sizes bound what is written (the reader stops at them): an archive that would
    // take the disk below the reserve is not begun, as on a full disk.
    if (!FreeSpaceReserve::takes(root + QLatin1Char('/'), static_cast<qint64>(total))) {
        platform::logWarning(QStringLiteral("Cannot unpack %1 bytes, disk full").arg(total));
        return kFileSystemError;
    }
    std::vector<QString> made;
    const int code = writeEntries(zip.get(), entries, root, cancelled, progress, made);
    if (code == kFileSystemError) {
        // Out of room half way: what this attempt wrote goes, so that the room is there again for
        // the program's own files; the archive stays for a later attempt.
        for (const QString& file : made) {
            QFile::remove(file);
        }
    }
    return code;
}

void ExtractZip::updateProgress(float progress)
{
    platform::NotificationCenter::defaultCenter().post(kProgress, m_item, m_item,
                                                       {{QStringLiteral("progress"), progress}});
}

void ExtractZip::finish(int code)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (code == kFileSystemError) {
        // Kept: the disk may have room next time.
        center.post(kFailed, m_item, m_item,
                    {{QStringLiteral("error"),
                      QCoreApplication::translate("ExtractZip", "No free space left on device.")},
                     {QStringLiteral("stopExtracting"), QStringLiteral("true")}});
        return;
    }
    QFile::remove(m_inPath);
    if (code == kArchiveError) {
        center.post(kFailed, m_item, m_item);
    } else if (!m_cancelAndLock) {
        center.post(kDone, m_item, m_item);
    }
}
