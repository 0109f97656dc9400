#include "extractzip.h"

#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <unzip.h>

#include <sys/stat.h>

#include <array>
#include <memory>
#include <vector>

namespace {

const QString kCancelNotification = QStringLiteral("ksxcanceldownloadorextract");
const QString kStart = QStringLiteral("zipArchiveNotificationStart");
const QString kProgress = QStringLiteral("zipArchiveNotificationProgress");
const QString kDone = QStringLiteral("zipArchiveNotificationDone");
const QString kFailed = QStringLiteral("zipArchiveNotificationFailed");

constexpr int kBufferSize = 16384;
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

} // namespace

ExtractZip::ExtractZip(const QString& zipPath, const QString& destPath, const void* item)
    : m_inPath(zipPath)
    , m_outPath(destPath)
    , m_item(item)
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
    center.addObserver(this, kCancelNotification, [this](const platform::Notification&) { m_cancelAndLock = true; },
                       m_item);
    QThread* thread = QThread::create([this] { finish(extract()); });
    QObject::connect(thread, &QThread::finished, thread, [this, thread] {
        thread->deleteLater();
        delete this;
    });
    thread->start(QThread::LowPriority);
}

ExtractZip::Outcome ExtractZip::extract()
{
    ZipHandle zip(unzOpen64(QFile::encodeName(m_inPath).constData()));
    unz_global_info64 global{};
    if (!zip || unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry > kMaxEntries) {
        return {kArchiveError};
    }
    const std::uint64_t n = global.number_entry;
    if (n == 0) {
        return {};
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
            return {kArchiveError};
        }
        total += size;
        if (total > kMaxTotalBytes) {
            return {kArchiveError};
        }
        entries.push_back(entry);
    }
    if (entriesCollide(entries)) {
        return {kArchiveError};
    }

    const QString root = QDir::cleanPath(QFileInfo(m_outPath).absoluteFilePath());
    if (unzGoToFirstFile(zip.get()) != UNZ_OK) {
        return {kArchiveError};
    }
    std::vector<char> buffer(kBufferSize);
    for (std::uint64_t i = 0; i < n && !m_cancelAndLock; ++i) {
        if (i > 0) {
            const int moved = unzGoToNextFile(zip.get());
            if (moved == UNZ_END_OF_LIST_OF_FILE) {
                break;
            }
            if (moved != UNZ_OK) {
                return {kArchiveError};
            }
        }
        const Entry& entry = entries[i];
        if (entry.folder || entry.symlink) {
            continue;
        }
        const QString target = QDir::cleanPath(root + QLatin1Char('/') + entry.name);
        if (!target.startsWith(root + QLatin1Char('/'))) {
            return {kArchiveError};
        }
        // Only a file is ever removed here: a folder in the way is a failure, never deleted.
        if (QFileInfo(target).isDir() || (QFileInfo::exists(target) && !QFile::remove(target))) {
            platform::logWarning(QStringLiteral("Cannot delete file %1").arg(target));
            return {kFileSystemError};
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            platform::logWarning(QStringLiteral("Cannot create file %1").arg(target));
            return {kFileSystemError};
        }
        QFile out(target);
        platform::logDebug(QStringLiteral("creating file at path %1").arg(target));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            platform::logWarning(QStringLiteral("Cannot create file %1").arg(target));
            return {kFileSystemError};
        }
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            return {kArchiveError};
        }
        int code = 0;
        for (;;) {
            const int count = unzReadCurrentFile(zip.get(), buffer.data(), kBufferSize);
            if (count == 0) {
                break;
            }
            // A negative count is the reader's failure, not the end of the entry.
            if (count < 0) {
                platform::logWarning(QStringLiteral("Cannot read from file %1").arg(target));
                code = kArchiveError;
                break;
            }
            if (out.write(buffer.data(), count) != count) {
                platform::logWarning(QStringLiteral("Cannot write to file, disk full"));
                code = kFileSystemError;
                break;
            }
        }
        // Closing the entry is where a damaged entry shows as a checksum mismatch.
        const int closed = unzCloseCurrentFile(zip.get());
        if (code == 0 && closed != UNZ_OK) {
            platform::logWarning(QStringLiteral("Cannot read from file %1").arg(target));
            code = kArchiveError;
        }
        if (code == 0 && !out.flush()) {
            code = kFileSystemError;
        }
        out.close();
        if (code != 0) {
            return {code};
        }
        updateProgress(static_cast<float>(i) / static_cast<float>(n));
    }
    return {};
}

void ExtractZip::updateProgress(float progress)
{
    platform::NotificationCenter::defaultCenter().post(kProgress, m_item, m_item,
                                                       {{QStringLiteral("progress"), progress}});
}

void ExtractZip::finish(Outcome outcome)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (outcome.code == kFileSystemError) {
        // Kept: the disk may have room next time.
        center.post(kFailed, m_item, m_item,
                    {{QStringLiteral("error"), QCoreApplication::translate("ExtractZip", "No free space left on device.")},
                     {QStringLiteral("stopExtracting"), QStringLiteral("true")}});
        return;
    }
    QFile::remove(m_inPath);
    if (outcome.code == kArchiveError) {
        center.post(kFailed, m_item, m_item);
    } else if (!m_cancelAndLock) {
        center.post(kDone, m_item, m_item);
    }
}
