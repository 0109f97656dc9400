#include "ksx/ksxfilelib.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kReferenceDateUnixSeconds = 978307200;
constexpr qint64 kOldFileDateUnixSeconds = 1009152000;
} // namespace

std::optional<QDateTime> KsxFileLib::getFileModificationDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.lastModified().toUTC();
}

bool KsxFileLib::setFileModificationDate(const QString& path, const QDateTime& date)
{
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    // Opening for append changes nothing in the contents and does not create a missing file.
    if (!file.open(QIODevice::Append))
        return false;
    return file.setFileTime(date, QFileDevice::FileModificationTime);
}

bool KsxFileLib::setOldFileDate(const QString& path)
{
    return setFileModificationDate(path, QDateTime::fromSecsSinceEpoch(kOldFileDateUnixSeconds, Qt::UTC));
}

bool KsxFileLib::touchFile(const QString& path)
{
    return setFileModificationDate(path, QDateTime::currentDateTimeUtc());
}

quint64 KsxFileLib::folderSize(const QString& path)
{
    quint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const qint64 size = it.fileInfo().size();
        if (size > 0)
            total += static_cast<quint64>(size);
    }
    return total;
}

double KsxFileLib::toReferenceSeconds(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 -
           static_cast<double>(kReferenceDateUnixSeconds);
}

QDateTime KsxFileLib::fromReferenceSeconds(double seconds)
{
    const auto ms = static_cast<qint64>((seconds + static_cast<double>(kReferenceDateUnixSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
