/*
 * Keeps the last grid document as a file whose modification date, set from platform::Clock, stands
 * for the time of the answer. Staleness, the "last_update" string and invalidation all read or
 * change that date. Reads are capped at kMaximumDocumentSize.
 */
#include "ksx/ksxappsgriddocumentcache.h"

#include "ksx/ksxfilelib.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"
#include "platform/foundation/atomicfile.h"

#include <QFileInfo>

#include <cmath>

namespace {
double now()
{
    return platform::Clock::shared().now();
}
} // namespace

QString KsxAppsGridDocumentCache::dataFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("Grid2.json"));
}

bool KsxAppsGridDocumentCache::gridFileExists()
{
    return QFileInfo::exists(dataFilePath());
}

bool KsxAppsGridDocumentCache::isStale(double refreshInterval)
{
    // A missing date counts as stale, so a first run fetches.
    const auto modified = KsxFileLib::getFileModificationDate(dataFilePath());
    if (!modified)
        return true;
    // A file dated in the future counts by its distance from now.
    return std::fabs(KsxFileLib::toReferenceSeconds(*modified) - now()) > refreshInterval;
}

std::optional<QString> KsxAppsGridDocumentCache::readDocument()
{
    const auto data = platform::readRegularFile(dataFilePath(), kMaximumDocumentSize);
    if (!data) {
        // The warning is logged only when a file or link is there, so a run without a cache stays
        // quiet.
        if (QFileInfo(dataFilePath()).isSymLink() || QFileInfo::exists(dataFilePath()))
            platform::logWarning(QStringLiteral("The grid cache is not read: %1").arg(data.errorMessage()));
        return std::nullopt;
    }
    // An empty file counts as having no document.
    if (data->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*data);
}

void KsxAppsGridDocumentCache::storeDocument(const QByteArray& body)
{
    if (const auto written = platform::writeFileAtomically(dataFilePath(), body)) {
        // The file's date is the time of the answer on the program's clock, which drives the
        // age rule.
        (void)KsxFileLib::setFileModificationDate(dataFilePath(), KsxFileLib::fromReferenceSeconds(now()));
    } else {
        platform::logWarning(
            QStringLiteral("Could not write the grid cache: %1").arg(written.errorMessage()));
    }
}

QString KsxAppsGridDocumentCache::getGridLastTimeUpdatedStr()
{
    return getFileLastUpdatedTime(dataFilePath());
}

QString KsxAppsGridDocumentCache::getFileLastUpdatedTime(const QString& path)
{
    const auto modified = KsxFileLib::getFileModificationDate(path);
    if (!modified)
        return QStringLiteral("0");
    // The value is rounded to whole seconds and printed without decimals, so 123.6 becomes "124".
    return QString::number(std::round(KsxFileLib::toReferenceSeconds(*modified)), 'f', 0);
}

void KsxAppsGridDocumentCache::invalidateLastCheckDate()
{
    (void)KsxFileLib::setOldFileDate(dataFilePath());
}
