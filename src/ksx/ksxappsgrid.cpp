#include "ksx/ksxappsgrid.h"

#include "ksx/ksxutils.h"
#include "platform/foundation/notificationcenter.h"

void KsxAppsGrid::startUpGridLoadSequence()
{
    platform::NotificationCenter::defaultCenter().post(kKsxGridHasBeenLoaded, {}, this);
}

bool KsxAppsGrid::arePushNotificationsEnabled() const
{
    return false;
}

void KsxAppsGrid::registerForPushWithProvider(const QByteArray&) {}

void KsxAppsGrid::updateUsageTime(bool) {}

void KsxAppsGrid::resetUsageTimeStartTime() {}

void KsxAppsGrid::invalidateLastCheckDate() {}

QString KsxAppsGrid::dataFilePath()
{
    return KsxUtils::cachesPath(QStringLiteral("Grid2.json"));
}
