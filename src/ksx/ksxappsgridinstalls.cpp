/*
 * Holds the set of installed app ids. The set is seeded with this app's scheme, merged from
 * "GridApps.json" and grown from grid items. An update counts growth from the server's install
 * flags separately from what the device reports. Only growth from the device asks the shared grid
 * for a refresh, and that only while the session has made at most three grid requests. Any growth
 * is saved.
 */
#include "ksx/ksxappsgridinstalls.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"

namespace {
constexpr int kMaxRequestsForForcedRefresh = 3;
} // namespace

KsxAppsGridInstalls::KsxAppsGridInstalls()
{
    // This app is inserted before loading, so it is present even when the file is missing or
    // malformed.
    m_installedApps.insert(KsxAppsGridItem::getAppURLScheme());
    loadInstalledApps();
}

KsxAppsGridInstalls* KsxAppsGridInstalls::sharedInstalls()
{
    return platform::SharedInstance<KsxAppsGridInstalls>::get();
}

QString KsxAppsGridInstalls::dataFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("GridApps.json"));
}

void KsxAppsGridInstalls::loadInstalledApps()
{
    const auto value = platform::PropertyList::readFile(dataFilePath());
    // A missing or malformed file leaves only this app in the set, without a log.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return;
    const QVariant ids = value->toMap().value(QStringLiteral("ias"));
    if (ids.typeId() != QMetaType::QVariantList)
        return;
    for (const QVariant& id : ids.toList()) {
        // Entries that are not strings, or are empty, are ignored.
        if (id.typeId() == QMetaType::QString && !id.toString().isEmpty())
            m_installedApps.insert(id.toString());
    }
}

void KsxAppsGridInstalls::saveInstalledApps() const
{
    QVariantList ids;
    // std::set keeps the ids sorted and unique, so the file and the request body list them in that
    // order.
    for (const QString& id : m_installedApps)
        ids << id;
    const auto written =
        platform::PropertyList::writeFile(dataFilePath(), QVariantMap{{QStringLiteral("ias"), ids}});
    if (!written)
        platform::logWarning(
            QStringLiteral("Could not save the installed apps record: %1").arg(written.errorMessage()));
}

QStringList KsxAppsGridInstalls::getInstalledAppsArray() const
{
    return QStringList(m_installedApps.begin(), m_installedApps.end());
}

QString KsxAppsGridInstalls::requestBody() const
{
    // For example, {"a", "b"} gives "ia=a,b"; the ids are not escaped here.
    return QStringLiteral("ia=") + getInstalledAppsArray().join(QLatin1Char(','));
}

void KsxAppsGridInstalls::updateInstalledAppsFromDeviceAndWithGridApps(
    const std::vector<std::shared_ptr<KsxAppsGridItem>>& items)
{
    const std::size_t before = m_installedApps.size();
    for (const auto& item : items) {
        if (item->wasAppInstalledOnDevice())
            m_installedApps.insert(item->appId());
    }
    // Example: with 3 ids before, a server flag adds one (4), and then a device install adds one
    // (5), which triggers a refresh. If only the server count grew, the set is just saved.
    const std::size_t afterServer = m_installedApps.size();
    for (const auto& item : items) {
        if (item->isAppInstalled())
            m_installedApps.insert(item->appId());
    }
    if (m_installedApps.size() > afterServer) {
        KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
        if (grid->gridRequestsCounterPerSession() <= kMaxRequestsForForcedRefresh) {
            grid->setForceGridRefreshFlag(true);
            grid->updateGridItemsIfNeeded();
        }
        // The set is saved even when the refresh is skipped because of the request limit.
        saveInstalledApps();
    } else if (afterServer > before) {
        saveInstalledApps();
    }
}

void KsxAppsGridInstalls::updateInstalledAppsFromDeviceGrid()
{
    updateInstalledAppsFromDeviceAndWithGridApps(KsxAppsGrid::sharedAppsGrid()->getGridItems());
}
