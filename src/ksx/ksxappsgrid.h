#pragma once

#include "ksx/ksxappsgridaddresses.h"
#include "ksx/ksxappsgriddocumentcache.h"
#include "ksx/ksxappsgridgroup.h"
#include "ksx/ksxappsgridimagecache.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxappsgridpages.h"
#include "ksx/ksxappsgridpush.h"
#include "ksx/ksxappsgridusagetime.h"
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

// The maker's cross-promotion grid: it fetches the grid document from the maker's API host,
// keeps the last good answer (KsxAppsGridDocumentCache), parses it into groups, items, pages
// (KsxAppsGridPages) and the program's remote configuration, keeps the icons
// (KsxAppsGridImageCache), and posts "KsxGridHasBeenLoaded" when the grid is ready. The push
// token upload (KsxAppsGridPush) and the usage-time report (KsxAppsGridUsageTime) ride on it;
// the addresses it sends are KsxAppsGridAddresses'. Main thread only.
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
    void setPushTokenRefreshInterval(double seconds) { m_push.setPushTokenRefreshInterval(seconds); }
    [[nodiscard]] double pushTokenRefreshInterval() const { return m_push.pushTokenRefreshInterval(); }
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
    [[nodiscard]] bool gridUpdateInProgress() const { return m_gridUpdateInProgress; }
    [[nodiscard]] int gridRequestsCounter() const { return m_gridRequestsCounter; }
    [[nodiscard]] int gridRequestsCounterPerSession() const { return m_gridRequestsCounterPerSession; }
    void clearRequestsCounterPerSession() { m_gridRequestsCounterPerSession = 0; }
    [[nodiscard]] bool didStartWithCachedGrid() const { return m_didStartWithCachedGrid; }
    [[nodiscard]] static QVariantMap genericProxyPingParams()
    {
        return KsxAppsGridAddresses::genericProxyPingParams();
    }

    // --- cache and images
    [[nodiscard]] static QString dataFilePath() { return KsxAppsGridDocumentCache::dataFilePath(); }
    static constexpr qint64 kMaximumDocumentSize = KsxAppsGridDocumentCache::kMaximumDocumentSize;
    [[nodiscard]] bool updateAppsGridFromFile();
    [[nodiscard]] static QString getGridLastTimeUpdatedStr()
    {
        return KsxAppsGridDocumentCache::getGridLastTimeUpdatedStr();
    }
    static void invalidateLastCheckDate() { KsxAppsGridDocumentCache::invalidateLastCheckDate(); }
    [[nodiscard]] static QImage
    getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback = {},
                 std::weak_ptr<const void> guard = {},
                 KsxAsyncHttpRequest::Lane lane = KsxAsyncHttpRequest::Lane::Pictures)
    {
        return KsxAppsGridImageCache::getGridImage(url, std::move(callback), std::move(guard), lane);
    }
    static bool iconLoadCallback(KsxAsyncHttpRequest& request)
    {
        return KsxAppsGridImageCache::iconLoadCallback(request);
    }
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
    [[nodiscard]] int homeGroup() { return m_pages.homeGroup(m_appsGridGroups); }
    [[nodiscard]] const std::vector<KsxAppsGridGroupPtr>& appsGridGroups() const { return m_appsGridGroups; }
    [[nodiscard]] const std::vector<KsxAppsGridItemPtr>& allGridItems() const { return m_allGridItems; }
    [[nodiscard]] const std::vector<KsxAppsGridGroupPtr>& appsGridGroupsPreordered()
    {
        return m_pages.appsGridGroupsPreordered(m_appsGridGroups);
    }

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

    [[nodiscard]] static QString getRetinaImageUrl(const QString& url, bool isAppIcon)
    {
        return KsxAppsGridAddresses::getRetinaImageUrl(url, isAppIcon);
    }
    [[nodiscard]] static bool isIPad() { return KsxAppsGridAddresses::isIPad(); }
    [[nodiscard]] static bool isRetinaDisplay() { return KsxAppsGridAddresses::isRetinaDisplay(); }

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
    void registerForPushWithProvider(const QByteArray& deviceToken)
    {
        m_push.registerForPushWithProvider(deviceToken, m_pushNotificationsURL);
    }
    [[nodiscard]] static QVariantMap genericPushParameters()
    {
        return KsxAppsGridAddresses::genericPushParameters();
    }
    [[nodiscard]] static bool isFirstPushNotificationRegistrationResponse()
    {
        return KsxAppsGridPush::isFirstPushNotificationRegistrationResponse();
    }
    void resetUsageTimeStartTime() { m_usageTime.resetUsageTimeStartTime(); }
    void updateUsageTime(bool save) { m_usageTime.updateUsageTime(save); }
    // The services themselves, for what only the grid runs on them (the steps of a report, the
    // upload address, the token as kept).
    [[nodiscard]] const KsxAppsGridPush& push() const { return m_push; }
    [[nodiscard]] KsxAppsGridUsageTime& usageTime() { return m_usageTime; }
    // The group shown on a page of the grid, in the order the pages show them.
    [[nodiscard]] KsxAppsGridGroupPtr appsGridGroupForPage(int page);

  protected:
    virtual void updateGridItemsCallbackSuccess(bool first) { (void)first; }
    virtual void updateGridItemsCallbackFailed(bool first) { (void)first; }

  private:
    void updateGridItemsCallback(KsxAsyncHttpRequest& request);
    void postGridHasBeenLoadedNotification();
    [[nodiscard]] QString createGridUrlWithParams(const QString& baseUrl, const QString& appName,
                                                  bool getNews);
    void logGridItemClick(const KsxAppsGridItem& item, const QString& location);
    [[nodiscard]] std::weak_ptr<const void> guard() const { return m_alive; }

    QString m_appsGridBaseURL;
    double m_appsGridRefreshInterval = 86400;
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

    std::vector<KsxAppsGridGroupPtr> m_appsGridGroups;
    std::vector<KsxAppsGridItemPtr> m_allGridItems;
    KsxAppsGridPages m_pages;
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

    KsxAppsGridPush m_push;
    KsxAppsGridUsageTime m_usageTime;

    // Requests answer only while the grid that sent them lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Reads a list of strings under the array rule, skipping elements that are not strings.
[[nodiscard]] std::optional<QStringList> ksxStringListFromJSONDict(const QJsonObject& dict,
                                                                   const QString& key);
