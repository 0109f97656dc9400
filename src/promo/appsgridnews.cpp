/*
 * Specialises the library's grid. The constructor picks the server path per device family and sets
 * the refresh intervals. Each document update runs the library's handling first, then passes two
 * document keys to receivers kept in function-local statics shared by every instance, and stores
 * the full-screen ad list.
 */
#include "promo/appsgridnews.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxutils.h"
#include "platform/ui/device.h"

namespace {
// Created on first use and empty until a setter fills it; an empty receiver is skipped.
AppsGridNews::DocumentValueReceiver& videoListsReceiver()
{
    static AppsGridNews::DocumentValueReceiver receiver;
    return receiver;
}

AppsGridNews::DocumentValueReceiver& videoAdProvidersReceiver()
{
    static AppsGridNews::DocumentValueReceiver receiver;
    return receiver;
}
} // namespace

AppsGridNews::AppsGridNews()
{
    // Either check alone selects the tablet path.
    const bool tablet = platform::Device::isTablet() || isIPad();
    setAppsGridBaseURL(
        QStringLiteral("http://") + KsxHttpProxyHelper::primaryHost() +
        (tablet ? QStringLiteral("/rest/Chumline/v2/iPad/") : QStringLiteral("/rest/Chumline/v2/iPhone/")));
    // Seconds: 86400 is one day, 604800 one week.
    setAppsGridRefreshInterval(86400);
    setPushTokenRefreshInterval(604800);
    setVideoSharingGalleryEnabled(true);
}

AppsGridNews* AppsGridNews::sharedAppsGridNews()
{
    return dynamic_cast<AppsGridNews*>(sharedAppsGrid());
}

QString AppsGridNews::getDisplayResolutionStr()
{
    if (platform::Device::isTablet())
        return QStringLiteral("1024");
    return KsxUtils::isRetinaDisplay() ? QStringLiteral("960") : QStringLiteral("480");
}

void AppsGridNews::setVideoListsReceiver(DocumentValueReceiver receiver)
{
    videoListsReceiver() = std::move(receiver);
}

void AppsGridNews::setVideoAdProvidersReceiver(DocumentValueReceiver receiver)
{
    videoAdProvidersReceiver() = std::move(receiver);
}

void AppsGridNews::updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData)
{
    KsxAppsGrid::updateAppsGridWithJSONDict(dict, isCachedData);
    // A null document calls no receiver and leaves the full-screen list as it was.
    if (!dict)
        return;
    if (const auto& receiver = videoListsReceiver())
        receiver(dict->value(QStringLiteral("videoLists")));
    if (const auto& receiver = videoAdProvidersReceiver()) {
        const auto providers =
            KsxJSONArrayExt::getArrayFromJSONDict(*dict, QStringLiteral("videoAdProviders"));
        // When the helper finds no array, the receiver gets an undefined value rather than no
        // call.
        receiver(providers ? QJsonValue(*providers) : QJsonValue(QJsonValue::Undefined));
    }
    // Replaced on every non-null document, so a document without the key can reset it.
    m_fullScreenAdProvidersList = ksxStringListFromJSONDict(*dict, QStringLiteral("fullPageAdProviders"));
}
