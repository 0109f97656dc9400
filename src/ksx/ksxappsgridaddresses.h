#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The addresses and query parameters the grid and its services send to the maker's hosts, and
// the device facts that pick an image's size. Nothing here keeps state.
class KsxAppsGridAddresses
{
  public:
    KsxAppsGridAddresses() = delete;

    // "v", "model", "did", "os" and "lc": the standard parameters of every grid address.
    [[nodiscard]] static QVariantMap genericUrlParameters();
    // The grid request's address: the base address, "?" and the standard parameters with the
    // grid's own ("cc" only when a country code is given, "newsTs" only when asked for news).
    [[nodiscard]] static QString createGridUrlWithParams(const QString& baseUrl, const QString& appName,
                                                         bool getNews, const QString& countryCodeOverride,
                                                         int usageSeconds, bool videoSharingGalleryEnabled);
    [[nodiscard]] static QString createNewsUrlByAddingStdParams(const QString& url);
    // The query text of the pairs (escaped, joined with "&"); no dictionary means the standard
    // parameters of genericUrlParameters().
    [[nodiscard]] static QString createQueryStringFromDict(const std::optional<QVariantMap>& dict);
    [[nodiscard]] static QVariantMap genericProxyPingParams();
    // The standard parameters with "appname" and the local zone's "tz" and "tzo".
    [[nodiscard]] static QVariantMap genericPushParameters();
    // "languageCode", "tz" and "tzo" as the push parameters give them.
    [[nodiscard]] static QVariantMap genericVideoParameters();
    // The format's first three "%@" filled with the escaped app name, video address and device
    // identifier, the video parameters appended, and the fallback-host rewrite applied.
    [[nodiscard]] static QString getShareVideoUrl(const QString& format, const QString& appName,
                                                  const QString& videoUrl);
    // "timeZoneId=<escaped zone name>&timeZoneOffset=<standard offset in milliseconds>".
    [[nodiscard]] static QString getTimeZoneInfoParams();

    [[nodiscard]] static QString getRetinaImageUrl(const QString& url, bool isAppIcon);
    [[nodiscard]] static bool isIPad();
    [[nodiscard]] static bool isRetinaDisplay();
};
