#pragma once

#include "ksx/ksxappsgridgroup.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

inline const QString kKsxGridHasBeenLoaded = QStringLiteral("KsxGridHasBeenLoaded");

// What the grid tells its owner. Every message is optional.
class KsxAppsGridDelegate
{
  public:
    virtual ~KsxAppsGridDelegate() = default;
    // The grid-button image has arrived in the image cache.
    virtual void gridIconIsAvailable() {}
};

using KsxAppsGridGroupPtr = std::shared_ptr<KsxAppsGridGroup>;

// The maker's cross-promotion grid: it fetches the grid document from the maker's API host,
// keeps the last good answer in "Grid2.json" (Documents), parses it into groups, items, pages and
// the program's remote configuration, keeps the icons in "GridCache", and posts
// "KsxGridHasBeenLoaded" when the grid is ready. It also uploads the push token and reports the
// usage time. Main thread only.
class KsxAppsGrid
{
  public:
    KsxAppsGrid();
    virtual ~KsxAppsGrid();
    KsxAppsGrid(const KsxAppsGrid&) = delete;
    KsxAppsGrid& operator=(const KsxAppsGrid&) = delete;

    // The installed grid (platform::SharedInstance<KsxAppsGrid>); null until the launch (or a
    // test) installs one, with a KsxAppsGridInstalls beside it.
    [[nodiscard]] static KsxAppsGrid* sharedAppsGrid();

    // --- configuration
    void setAppsGridBaseURL(const QString& url) { m_appsGridBaseURL = url; }
    [[nodiscard]] QString appsGridBaseURL() const { return m_appsGridBaseURL; }
    void setAppsGridRefreshInterval(double seconds) { m_appsGridRefreshInterval = seconds; }
    [[nodiscard]] double appsGridRefreshInterval() const { return m_appsGridRefreshInterval; }
    void setPushTokenRefreshInterval(double seconds) { m_pushTokenRefreshInterval = seconds; }
    [[nodiscard]] double pushTokenRefreshInterval() const { return m_pushTokenRefreshInterval; }
    void setVideoSharingGalleryEnabled(bool enabled) { m_videoSharingGalleryEnabled = enabled; }
    [[nodiscard]] bool videoSharingGalleryEnabled() const { return m_videoSharingGalleryEnabled; }
    void setCountryCodeOverride(const QString& code) { m_countryCodeOverride = code; }
    void setDelegate(KsxAppsGridDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxAppsGridDelegate* delegate() const { return m_delegate; }

    // --- sync
    void startUpGridLoadSequence();
    void updateGridItemsIfNeeded();
    void updateGridItems(const QString& tag = QString());
    void setForceGridRefreshFlag(bool force) { m_forceGridRefreshFlag = force; }
    [[nodiscard]] bool forceGridRefreshFlag() const { return m_forceGridRefreshFlag; }
    [[nodiscard]] bool gridUpdateInProgress() const { return m_gridUpdateInProgress; }
    [[nodiscard]] int gridRequestsCounter() const { return m_gridRequestsCounter; }
    [[nodiscard]] int gridRequestsCounterPerSession() const { return m_gridRequestsCounterPerSession; }
    void clearRequestsCounterPerSession() { m_gridRequestsCounterPerSession = 0; }
    [[nodiscard]] bool didStartWithCachedGrid() const { return m_didStartWithCachedGrid; }
    void postGridHasBeenLoadedNotification();
    [[nodiscard]] QVariantMap genericUrlParameters() const;
    [[nodiscard]] QString createGridUrlWithParams(const QString& baseUrl, const QString& appName,
                                                  bool getNews);
    [[nodiscard]] QString createNewsUrlByAddingStdParams(const QString& url) const;
    // The query text of the pairs (escaped, joined with "&"); no dictionary means the standard
    // parameters of genericUrlParameters().
    [[nodiscard]] QString createQueryStringFromDict(const std::optional<QVariantMap>& dict) const;
    [[nodiscard]] static QVariantMap genericProxyPingParams();

    // --- cache and images
    [[nodiscard]] static QString dataFilePath();
    // The largest grid document taken in, from the server or from "Grid2.json"; real ones are a
    // few kilobytes.
    static constexpr qint64 kMaximumDocumentSize = qint64(4) * 1024 * 1024;
    // The largest icon or button picture taken in.
    static constexpr qint64 kMaximumImageSize = qint64(1) * 1024 * 1024;
    [[nodiscard]] bool gridFileExists() const;
    [[nodiscard]] bool updateAppsGridFromFile();
    [[nodiscard]] static QString getGridLastTimeUpdatedStr();
    [[nodiscard]] static QString getFileLastUpdatedTime(const QString& path);
    // Makes the cached document look stale, so the next check fetches.
    static void invalidateLastCheckDate();
    [[nodiscard]] static QString imageCacheFilePath();
    // The cached image for an address (a null image when it is not cached); without a cached
    // copy and with a callback, downloads it and hands the finished request to the callback.
    [[nodiscard]] static QImage getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback = {},
                                             std::weak_ptr<const void> guard = {});
    // Where an address's image is cached; a null string when the address names no file.
    [[nodiscard]] static QString imageCachePathForUrl(const QString& url);
    // Stores a successful image download in the cache.
    static void iconLoadCallback(KsxAsyncHttpRequest& request);
    [[nodiscard]] QImage getGridItemButtonImage();
    [[nodiscard]] QImage getGridItemButtonImage(const std::vector<KsxAppsGridItemPtr>& items);

    // --- the document
    [[nodiscard]] bool updateAppsGridWithJSONStr(const QString& text, bool isCachedData);
    // A null document (text that did not parse, or not an object) empties the groups and keeps
    // every other field.
    virtual void updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData);
    [[nodiscard]] const std::vector<KsxAppsGridItemPtr>& getGridItems();
    [[nodiscard]] std::optional<std::vector<KsxAppsGridItemPtr>> getGridItemsForPage(int page);
    [[nodiscard]] bool hasItemsToDisplay();
    [[nodiscard]] int getGroupCount();
    [[nodiscard]] KsxAppsGridGroupPtr appsGridGroupForPage(int page);
    [[nodiscard]] int homeGroup();
    [[nodiscard]] const std::vector<KsxAppsGridGroupPtr>& appsGridGroups() const { return m_appsGridGroups; }
    [[nodiscard]] const std::vector<KsxAppsGridItemPtr>& allGridItems() const { return m_allGridItems; }
    [[nodiscard]] const std::vector<KsxAppsGridGroupPtr>& appsGridGroupsPreordered();

    [[nodiscard]] std::optional<QStringList> adProvidersList() const { return m_adProvidersList; }
    [[nodiscard]] QString fbLikeLink() const { return m_fbLikeLink; }
    [[nodiscard]] QString aboutFBLink() const { return m_aboutFBLink; }
    [[nodiscard]] QString aboutTWLink() const { return m_aboutTWLink; }
    [[nodiscard]] QString appStoreGiftUrl() const { return m_appStoreGiftUrl; }
    [[nodiscard]] QString pushNotificationsURL() const { return m_pushNotificationsURL; }
    [[nodiscard]] QString promoText() const { return m_promoText; }
    [[nodiscard]] QString promoHTML() const { return m_promoHTML; }
    [[nodiscard]] QString newsletterSubscribeBody() const { return m_newsletterSubscribeBody; }
    [[nodiscard]] QString newsletterSubscribeSubject() const { return m_newsletterSubscribeSubject; }
    [[nodiscard]] QString newsletterSubscriptionCode() const { return m_newsletterSubscriptionCode; }
    [[nodiscard]] QString newsletterSubscribeEmail() const { return m_newsletterSubscribeEmail; }
    [[nodiscard]] QString inAppNewsAlertURL() const { return m_inAppNewsAlertURL; }
    [[nodiscard]] QString inAppNewsAlertText() const { return m_inAppNewsAlertText; }
    void setNewsletterSubscriptionCodeToSend(const QString& code)
    {
        m_newsletterSubscriptionCodeToSend = code;
    }
    [[nodiscard]] QString newsletterSubscriptionCodeToSend() const
    {
        return m_newsletterSubscriptionCodeToSend;
    }
    // Reading it while it is negative first loads the cached grid.
    [[nodiscard]] int adProvider();
    void setAdProvider(int provider) { m_adProvider = provider; }

    [[nodiscard]] static QString getRetinaImageUrl(const QString& url, bool isAppIcon);
    [[nodiscard]] static bool isIPad();
    [[nodiscard]] static bool isRetinaDisplay();

    // --- events of the grid screens
    void didShowPage(int page);
    void didClickOnGridItemWillOpenAppStorePage(const KsxAppsGridItem& item);
    void didClickOnGridItemWillOpenAppOnDevice(const KsxAppsGridItem& item);
    void didClickOnGridItemGiftIcon(const KsxAppsGridItem& item);
    void didClickOnGridItemTellAFriendIcon();
    void didSendTellAFriendEMail();
    void didCloseGridView();

    // --- push token and usage time
    [[nodiscard]] bool arePushNotificationsEnabled() const { return !m_pushNotificationsURL.isNull(); }
    void registerForPushWithProvider(const QByteArray& deviceToken);
    [[nodiscard]] QString pushDeviceToken() const { return m_pushDeviceToken; }
    [[nodiscard]] QString getPushNotificationsURL(const QByteArray& deviceToken) const;
    [[nodiscard]] QVariantMap genericPushParameters() const;
    // "languageCode", "tz" and "tzo" as the push parameters give them.
    [[nodiscard]] static QVariantMap genericVideoParameters();
    // The format's first three "%@" filled with the escaped app name, video address and device
    // identifier, the video parameters appended, and the fallback-host rewrite applied.
    [[nodiscard]] static QString getShareVideoUrl(const QString& format, const QString& appName,
                                                  const QString& videoUrl);
    // "timeZoneId=<escaped zone name>&timeZoneOffset=<standard offset in milliseconds>".
    [[nodiscard]] static QString getTimeZoneInfoParams();
    // True only for the first push registration answer ever.
    [[nodiscard]] static bool isFirstPushNotificationRegistrationResponse();
    void loadUsageTimeData();
    void resetUsageTimeStartTime();
    void updateUsageTime(bool save);
    void saveUsageTimeData() const;
    [[nodiscard]] int getUserUsageTimeForUrl();
    [[nodiscard]] double usageTimeCurrent() const { return m_usageTimeCurrent; }
    [[nodiscard]] double usageTimePrevious() const { return m_usageTimePrevious; }

  protected:
    virtual void updateGridItemsCallbackSuccess(bool first) { (void)first; }
    virtual void updateGridItemsCallbackFailed(bool first) { (void)first; }

  private:
    void updateGridItemsCallback(KsxAsyncHttpRequest& request);
    void prepareGroupsIfNeeded();
    void computeHomeGroup();
    void logGridItemClick(const KsxAppsGridItem& item, const QString& location);
    void sendPushProviderDeviceToken(const QByteArray& deviceToken);
    void usageTimeGridUpdateSuccess();
    void usageTimeGridUpdateFailure();
    void resetUsageTimeData();
    [[nodiscard]] std::weak_ptr<const void> guard() const { return m_alive; }

    QString m_appsGridBaseURL;
    double m_appsGridRefreshInterval = 86400;
    double m_pushTokenRefreshInterval = 604800;
    bool m_videoSharingGalleryEnabled = false;
    bool m_forceGridRefreshFlag = false;
    bool m_gridUpdateInProgress = false;
    int m_gridRequestsCounter = 0;
    int m_gridRequestsCounterPerSession = 0;
    int m_gridRequestsMaxIdCompleted = 0;
    double m_lastDateCheck = 0;
    bool m_didStartWithCachedGrid = false;
    KsxAppsGridDelegate* m_delegate = nullptr;
    int m_adProvider = -1;
    QString m_newsletterSubscriptionCodeToSend;
    QString m_countryCodeOverride;
    // The usage seconds the request in flight reports, and whether they were a repeated report.
    int m_reportedUsage = 0;
    bool m_reportedPrevious = false;

    std::vector<KsxAppsGridGroupPtr> m_appsGridGroups;
    std::vector<KsxAppsGridItemPtr> m_allGridItems;
    std::vector<KsxAppsGridGroupPtr> m_appsGridGroupsPreordered;
    bool m_pagesLandscape = false;
    int m_homeGroup = 0;
    std::optional<QStringList> m_adProvidersList;
    QString m_fbLikeLink = QStringLiteral("0");
    QString m_aboutFBLink = QStringLiteral("0");
    QString m_aboutTWLink = QStringLiteral("0");
    QString m_appStoreGiftUrl;
    QString m_pushNotificationsURL;
    QString m_promoText;
    QString m_promoHTML;
    QString m_newsletterSubscribeBody;
    QString m_newsletterSubscribeSubject;
    QString m_newsletterSubscriptionCode;
    QString m_newsletterSubscribeEmail;
    QString m_inAppNewsAlertURL;
    QString m_inAppNewsAlertText;

    QString m_pushDeviceToken;
    double m_usageTimeCurrent = 0;
    double m_usageTimePrevious = 0;
    double m_usageTimeStartTime = 0;

    // Requests answer only while the grid that sent them lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Reads a list of strings under the array rule, skipping elements that are not strings.
[[nodiscard]] std::optional<QStringList> ksxStringListFromJSONDict(const QJsonObject& dict,
                                                                   const QString& key);
