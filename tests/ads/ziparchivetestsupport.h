#pragma once

// Archives written by the tests with minizip's writer, and a recorder of the notifications an
// item receives.

#include "platform/foundation/notificationcenter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace ziptest {

// Whether every download and extraction has ended: each listens for its cancel until its thread
// is over and what it posted has been delivered, and then deletes itself.
inline bool transfersEnded()
{
    return platform::NotificationCenter::defaultCenter().observerCount(
               QStringLiteral("ksxcanceldownloadorextract")) == 0;
}

struct ZipEntry
{
    QString name;
    QByteArray data;
    bool symlink = false;
    bool stored = false; // no compression, so the bytes are found as they are in the file
};

inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf) {
        return false;
    }
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.external_fa = static_cast<uLong>((e.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644))) << 16;
        const QByteArray name = e.name.toUtf8();
        ok = ok && zipOpenNewFileInZip4_64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           (3 << 8) | 20, 0, 0) == ZIP_OK;
        ok = ok && (e.data.isEmpty() || zipWriteInFileInZip(zf, e.data.constData(),
                                                            static_cast<unsigned>(e.data.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Every notification whose name starts with `prefix` and whose sender is `item`, in order.
class Recorder
{
  public:
    Recorder(const QString& prefix, const void* item)
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QString(),
            [this, prefix](const platform::Notification& n) {
                if (n.name.startsWith(prefix)) {
                    seen.emplace_back(n.name.mid(prefix.size()), n.userInfo);
                }
            },
            item);
    }
    ~Recorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    [[nodiscard]] QStringList names() const
    {
        QStringList out;
        for (const auto& s : seen) {
            out << s.first;
        }
        return out;
    }
    [[nodiscard]] bool ended() const
    {
        return names().contains(QStringLiteral("Done")) || names().contains(QStringLiteral("Failed"));
    }
    [[nodiscard]] QVariantMap last() const { return seen.empty() ? QVariantMap() : seen.back().second; }
    [[nodiscard]] std::vector<float> progress() const
    {
        std::vector<float> out;
        for (const auto& s : seen) {
            if (s.first == QLatin1String("Progress")) {
                out.push_back(s.second.value(QStringLiteral("progress")).toFloat());
            }
        }
        return out;
    }

    std::vector<std::pair<QString, QVariantMap>> seen;
};

} // namespace ziptest
