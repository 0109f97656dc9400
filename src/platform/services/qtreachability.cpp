/*
 * Reports reachability from Qt's network information backend. The constructor loads a backend with
 * the reachability feature and relays its changes through postChanged. currentStatus maps
 * Disconnected to NotReachable, and every other state, or no backend at all, to ReachableViaWiFi.
 */
#include "platform/services/qtreachability.h"

#include <QNetworkInformation>

namespace platform {

QtReachability::QtReachability(QObject* parent) : QObject(parent)
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this] { postChanged(); });
    }
}

NetworkStatus QtReachability::currentStatus() const
{
    auto* info = QNetworkInformation::instance();
    if (!info) {
        return NetworkStatus::ReachableViaWiFi;
    }
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkStatus::NotReachable;
    default:
        return NetworkStatus::ReachableViaWiFi;
    }
}

} // namespace platform
