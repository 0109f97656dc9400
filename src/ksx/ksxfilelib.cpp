/*
 * Reads and sets file modification dates through Qt, sums the sizes below a folder, and converts
 * dates to and from seconds counted from a fixed reference instant. setOldFileDate and touchFile
 * both go through setFileModificationDate, which refuses a missing file before opening it, so
 * back-dating or touching never creates one.
 */
#include "ksx/ksxfilelib.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kReferenceDateUnixSeconds = 978307200;
constexpr qint64 kOldFileDateUnixSeconds = 1009152000;
} // namespace

platform::Result<QDateTime> KsxFileLib::getFileModificationDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return platform::failure(QStringLiteral("%1 does not exist").arg(path));
    // Returned in UTC whatever the local zone, so dates from different files and from the clock
    // compare directly.
    return info.lastModified().toUTC();
}

platform::Result<void> KsxFileLib::setFileModificationDate(const QString& path, const QDateTime& date)
{
    if (!QFileInfo::exists(path))
        return platform::failure(QStringLiteral("%1 does not exist").arg(path));
    QFile file(path);
    // Opening for append changes nothing in the contents and does not create a missing file.
    if (!file.open(QIODevice::Append))
        return platform::failure(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // Qt sets file times only on an open file, hence the open above.
    if (!file.setFileTime(date, QFileDevice::FileModificationTime))
        return platform::failure(QStringLiteral("cannot date %1: %2").arg(path, file.errorString()));
    return {};
}

platform::Result<void> KsxFileLib::setOldFileDate(const QString& path)
{
    return setFileModificationDate(path, QDateTime::fromSecsSinceEpoch(kOldFileDateUnixSeconds, Qt::UTC));
}

platform::Result<void> KsxFileLib::touchFile(const QString& path)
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
        // Symbolic links to folders are not followed, and entries that report no positive size add
        // nothing.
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
    // The conversion to whole milliseconds truncates toward zero: 0.0015 seconds becomes 1
    // millisecond past the reference.
    const auto ms = static_cast<qint64>((seconds + static_cast<double>(kReferenceDateUnixSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}
