/*
 * Builds the query parameters and addresses for the grid, news, push, proxy-ping and video-share
 * requests from device, locale and time-zone facts, and picks image addresses sized for the
 * screen. Every function is static and keeps no state. The generic*Parameters functions build
 * key-value maps, which KsxURLUtils turns into escaped query text and which the address builders
 * append to a base address. getRetinaImageUrl rewrites only the size numbers in the file name of
 * an image address.
 */
#include "ksx/ksxappsgridaddresses.h"

#include "ksx/ksxappsgriddocumentcache.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxnews.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include "platform/ui/device.h"

#include <utility>

namespace {
// The local zone's name and its offset from GMT without daylight saving, in seconds: the same
// number in summer and in winter.
std::pair<QString, int> localZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The standard offset is measured at the current instant, so a zone whose standard offset once
    // changed reports its present value.
    return {QString::fromUtf8(zone.id()), zone.standardTimeOffset(QDateTime::currentDateTimeUtc())};
}
} // namespace

QVariantMap KsxAppsGridAddresses::genericUrlParameters()
{
    return {{QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
            {QStringLiteral("model"), KsxUIDeviceHardware::platform()},
            {QStringLiteral("did"), KsxUIDeviceHardware::uniqueIdentifier()},
            {QStringLiteral("os"), KsxUIDeviceHardware::systemVersion()},
            {QStringLiteral("lc"), KsxLocalizationLib::getUserLanguageSetting()}};
}

QString KsxAppsGridAddresses::createGridUrlWithParams(const QString& baseUrl, const QString& appName,
                                                      bool getNews, const QString& countryCodeOverride,
                                                      int usageSeconds, bool videoSharingGalleryEnabled)
{
    // The generic map comes first and the grid keys are inserted after it; insert replaces a key
    // that is already present, but none of the keys added here repeat a generic one.
    QVariantMap params = genericUrlParameters();
    // The test is isNull, not isEmpty: an empty but non-null override still sends "cc" with an
    // empty value, and only a null string leaves the key out.
    if (!countryCodeOverride.isNull())
        params.insert(QStringLiteral("cc"), countryCodeOverride);
    params.insert(QStringLiteral("appname"), appName);
    params.insert(QStringLiteral("ut"), QString::number(usageSeconds));
    // This is "0" when the cached grid file has no readable date, as getFileLastUpdatedTime gives
    // it.
    params.insert(QStringLiteral("last_update"), KsxAppsGridDocumentCache::getGridLastTimeUpdatedStr());
    params.insert(QStringLiteral("vsg"),
                  videoSharingGalleryEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    if (getNews) {
        // In debug mode the news timestamp is always sent as 0 instead of the stored one.
        const long long timestamp = KsxNews::sharedDebugMode() ? 0 : KsxNews::getNewsTimestamp();
        params.insert(QStringLiteral("newsTs"), QString::number(timestamp));
    }
    // "?" is always added, so baseUrl must not already carry a query.
    return baseUrl + QLatin1Char('?') + KsxURLUtils::createQueryStringFromDict(params);
}

QString KsxAppsGridAddresses::createNewsUrlByAddingStdParams(const QString& url)
{
    // The parameters are joined with "&", so url is expected to already have a query; a url
    // without "?" would get them glued onto its path.
    return url + QLatin1Char('&') + KsxURLUtils::createQueryStringFromDict(genericUrlParameters());
}

QString KsxAppsGridAddresses::createQueryStringFromDict(const std::optional<QVariantMap>& dict)
{
    // Only a missing dictionary falls back to the generic parameters; an empty map that is given
    // is encoded as it is.
    return KsxURLUtils::createQueryStringFromDict(dict ? *dict : genericUrlParameters());
}

QVariantMap KsxAppsGridAddresses::genericProxyPingParams()
{
    // Here "appname" is the app's URL scheme, not the name the grid request is given.
    return {{QStringLiteral("appname"), KsxAppsGridItem::getAppURLScheme()},
            {QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
            {QStringLiteral("dm"), KsxNews::sharedDebugMode() ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("did"), KsxUIDeviceHardware::uniqueIdentifier()}};
}

QVariantMap KsxAppsGridAddresses::genericPushParameters()
{
    // With the standard offset, a zone one hour east of GMT sends tzo=3600 in both summer and
    // winter.
    const auto [zone, standardOffset] = localZone();
    return {{QStringLiteral("appname"), KsxAppsGridItem::getAppURLScheme()},
            {QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
            {QStringLiteral("model"), KsxUIDeviceHardware::platform()},
            {QStringLiteral("did"), KsxUIDeviceHardware::uniqueIdentifier()},
            {QStringLiteral("os"), KsxUIDeviceHardware::systemVersion()},
            {QStringLiteral("lc"), KsxLocalizationLib::getUserLanguageSetting()},
            {QStringLiteral("tz"), zone},
            {QStringLiteral("tzo"), QString::number(standardOffset)}};
}

QVariantMap KsxAppsGridAddresses::genericVideoParameters()
{
    const auto [zone, offset] = localZone();
    return {{QStringLiteral("languageCode"), KsxLocalizationLib::getUserLanguageSetting()},
            {QStringLiteral("tz"), zone},
            {QStringLiteral("tzo"), QString::number(offset)}};
}

QString KsxAppsGridAddresses::getShareVideoUrl(const QString& format, const QString& appName,
                                               const QString& videoUrl)
{
    const QStringList values = {KsxURLUtils::URL_UTF8EncodedString(appName),
                                KsxURLUtils::URL_UTF8EncodedString(videoUrl),
                                KsxURLUtils::URL_UTF8EncodedString(KsxUIDeviceHardware::uniqueIdentifier())};
    // Filled left to right in one pass, so a "%@" inside a value is never filled itself.
    QString address;
    qsizetype from = 0;
    for (const QString& value : values) {
        // Example: with format "a=%@&b=%@", the first "%@" is at 2, so the address is "a=" plus
        // the first value and from becomes 4. The second is at 7, which adds "&b=" and the second
        // value, with from 9. There is no third, so the loop stops. Unused values are dropped, and
        // a fourth "%@" or any later one stays in the text.
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        address += format.mid(from, at - from) + value;
        from = at + 2;
    }
    address += format.mid(from);
    // The video parameters are added before the address is passed to KsxHttpProxyHelper::getUrl.
    return KsxHttpProxyHelper::getUrl(
        KsxURLUtils::urlStringWithParameters(address, genericVideoParameters()));
}

QString KsxAppsGridAddresses::getTimeZoneInfoParams()
{
    const auto [zone, offset] = localZone();
    return QStringLiteral("timeZoneId=%1&timeZoneOffset=%2")
        .arg(KsxURLUtils::URL_UTF8EncodedString(zone))
        .arg(qint64(offset) * 1000);
}

QString KsxAppsGridAddresses::getRetinaImageUrl(const QString& url, bool isAppIcon)
{
    // When there is no slash, lastIndexOf gives -1, and the name is the whole address.
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    QString name = url.mid(slash + 1);
    if (isRetinaDisplay()) {
        const QString from = isAppIcon ? QStringLiteral("57") : QStringLiteral("60");
        if (!name.contains(from))
            return url;
        // Only the file name is searched, and every occurrence in it is replaced. For example,
        // "icon57.png" becomes "icon114.png", while a "57" elsewhere in the path is left alone.
        name.replace(from, isAppIcon ? QStringLiteral("114") : QStringLiteral("120"));
        return KsxURLUtils::replaceLastPathComponentInUrl(url, name);
    }
    // A phone-sized run on a tablet model gets the small variants of the other images.
    if (!isAppIcon && !platform::Device::isTablet() && isIPad() && name.contains(QStringLiteral("120"))) {
        name.replace(QStringLiteral("120"), QStringLiteral("60"));
        return KsxURLUtils::replaceLastPathComponentInUrl(url, name);
    }
    return url;
}

bool KsxAppsGridAddresses::isIPad()
{
    // This is a case-insensitive substring test on the platform string.
    return KsxUIDeviceHardware::platform().toLower().contains(QStringLiteral("ipad"));
}

bool KsxAppsGridAddresses::isRetinaDisplay()
{
    return KsxUtils::isRetinaDisplay();
}
