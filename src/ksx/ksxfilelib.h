#pragma once

#include "platform/foundation/result.h"

#include <QDateTime>
#include <QString>

// File dates and folder sizes. Dates are what the file system records; the grid and news caches
// back-date their files to make the next check fetch again.
class KsxFileLib
{
  public:
    // The modification date, or why the file's attributes cannot be read.
    [[nodiscard]] static platform::Result<QDateTime> getFileModificationDate(const QString& path);
    [[nodiscard]] static platform::Result<void> setFileModificationDate(const QString& path,
                                                                        const QDateTime& date);
    // 2001-12-24 00:00:00 UTC: old enough that every cache counts as stale. A missing file stays
    // missing.
    [[nodiscard]] static platform::Result<void> setOldFileDate(const QString& path);
    [[nodiscard]] static platform::Result<void> touchFile(const QString& path);
    // The sizes of every entry below the folder, at any depth; 0 for an empty or missing folder.
    [[nodiscard]] static quint64 folderSize(const QString& path);

    // Seconds since the reference date (2001-01-01 00:00:00 UTC) and back.
    [[nodiscard]] static double toReferenceSeconds(const QDateTime& date);
    [[nodiscard]] static QDateTime fromReferenceSeconds(double seconds);
};
