/*
 * Fetches the grid document by HTTP POST, accepts it only when it parses as a JSON object, stores
 * it in the document cache, and parses it into groups, items and remote configuration strings. It
 * then requests the icons and posts the loaded notification. Requests carry a running id, and
 * answers older than the newest success are ignored. A failed first request of a session switches
 * the host and retries once, tagged as second. Readers with no groups in memory first parse the
 * cached document from file. Screen events go to KsxAnalitics.
 */
#include "ksx/ksxappsgrid.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"

#include <QJsonArray>

#include "platform/ui/device.h"

#include <cmath>
#include <cstddef>

namespace {
// Tags for the first two requests of a session. Only these ask for news and trigger the host
// switch on failure.
const QString kFirstRequest = QStringLiteral("1st_req");
const QString kSecondRequest = QStringLiteral("2nd_req");
// In seconds: no new request starts within 50 s of the last one, even when the cache is stale.
constexpr double kUncheckedRecheckGuard = 50;
constexpr double kGridRequestTimeout = 30;
// A short delay before the delegate is told the button image arrived.
constexpr double kGridIconNotifyDelay = 0.01;

double now()
{
    return platform::Clock::shared().now();
}

// The text as a JSON object, or nothing when it is not one.
std::optional<QJsonObject> parseObject(const QString& text)
{
    const auto value = KsxJSONArrayExt::getDictionaryFromJSONStr(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}
} // namespace

std::optional<QStringList> ksxStringListFromJSONDict(const QJsonObject& dict, const QString& key)
{
    // A missing key gives nullopt. A present array of non-strings gives an empty list, for example
    // ["a", 3, "b"] gives {"a", "b"}.
    const auto array = KsxJSONArrayExt::getArrayFromJSONDict(dict, key);
    if (!array)
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& value : *array) {
        if (value.isString())
            list << value.toString();
    }
    return list;
}

KsxAppsGrid::KsxAppsGrid()
{
    m_usageTime.loadUsageTimeData();
    // Recorded before any request can write the file, so it tells whether this launch began with a
    // cached grid.
    m_didStartWithCachedGrid = KsxAppsGridDocumentCache::gridFileExists();
}

KsxAppsGrid::~KsxAppsGrid() = default;

KsxAppsGrid* KsxAppsGrid::sharedAppsGrid()
{
    return platform::SharedInstance<KsxAppsGrid>::get();
}

// ---------------------------------------------------------------- sync

void KsxAppsGrid::startUpGridLoadSequence()
{
    updateGridItemsIfNeeded();
    // While a request is in flight, its callback posts the loaded notification, so the launch
    // waits for it.
    if (m_gridUpdateInProgress)
        return;
    if (m_appsGridGroups.empty())
        (void)getGridItemsForPage(m_pages.lastHomeGroup());
    postGridHasBeenLoadedNotification();
}

void KsxAppsGrid::updateGridItemsIfNeeded()
{
    const bool stale = KsxAppsGridDocumentCache::isStale(m_appsGridRefreshInterval);
    // A forced refresh skips both the stale test and the 50 s guard, and it is consumed once.
    if (m_forceGridRefreshFlag) {
        m_forceGridRefreshFlag = false;
        updateGridItems();
        return;
    }
    // Example: last request at 1000, now 1030, so 30 < 50 and only reachability is checked. fabs
    // also covers a clock set back by less than 50 s.
    if (std::fabs(now() - m_lastDateCheck) < kUncheckedRecheckGuard || !stale) {
        KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
        return;
    }
    updateGridItems();
}

void KsxAppsGrid::updateGridItems(const QString& tag)
{
    ++m_gridRequestsCounter;
    ++m_gridRequestsCounterPerSession;
    QString requestTag = tag;
    // Only an untagged call that is the first since the per-session counter was cleared becomes
    // the first request.
    if (requestTag.isNull() && m_gridRequestsCounterPerSession == 1)
        requestTag = kFirstRequest;
    const bool getNews = requestTag == kFirstRequest || requestTag == kSecondRequest;
    const QString address =
        createGridUrlWithParams(m_appsGridBaseURL, KsxAppsGridItem::getAppURLScheme(), getNews);
    // Stamped at send time, so the 50 s guard counts from the request, not from its answer.
    m_lastDateCheck = now();

    auto request = KsxAsyncHttpRequest::create(address);
    request->setCallback([this](KsxAsyncHttpRequest& r) { updateGridItemsCallback(r); }, guard());
    request->setTimeoutInterval(kGridRequestTimeout);
    request->setAcceptEncodingGZip(true);
    request->setMaximumBodySize(KsxAppsGridDocumentCache::kMaximumDocumentSize);
    // A server that sends the document steadily but too slowly is given up on as a silent one
    // is, and the fallback host asked: the launch waits for this answer.
    request->setDeadline(KsxAsyncHttpRequest::deadlineFor(kGridRequestTimeout,
                                                          KsxAppsGridDocumentCache::kMaximumDocumentSize));
    request->setRequestIdStr(requestTag);
    // The global counter is the id the callback uses to order answers.
    request->setRequestId(m_gridRequestsCounter);
    request->setHttpMethod(QStringLiteral("POST"));
    const bool sent = request->sendRequestWithBody(KsxAppsGridInstalls::sharedInstalls()->requestBody());
    // Set before the send result is known, so a refused send must clear it again here.
    m_gridUpdateInProgress = true;
    if (!sent) {
        // Nothing will answer a refused request; the launch must not wait for it.
        platform::logWarning(QStringLiteral("The grid request was refused"));
        m_gridUpdateInProgress = false;
        postGridHasBeenLoadedNotification();
    }
}

void KsxAppsGrid::updateGridItemsCallback(KsxAsyncHttpRequest& request)
{
    const QString body = request.getDataAsString();
    // A body that is not a grid document (a proxy's HTML page, a cut-off answer) must not replace
    // the cached one.
    const std::optional<QJsonObject> document = request.isHTTPSuccess() ? parseObject(body) : std::nullopt;
    const bool success = document.has_value();
    if (!success && request.isHTTPSuccess())
        platform::logWarning(QStringLiteral("The grid answer is not a grid document"));

    // Only successes raise the high-water id. Example: requests 3 and 4 are in flight and 4
    // succeeds, so the maximum is 4, and 3's later answer returns at the next test.
    if (success && request.requestId() > m_gridRequestsMaxIdCompleted)
        m_gridRequestsMaxIdCompleted = request.requestId();
    // An older answer after a newer success changes nothing, not even the host switch.
    if (request.requestId() < m_gridRequestsMaxIdCompleted)
        return;

    const QString tag = request.requestIdStr();
    // A failed first request switches host and sends the second. A failed second request switches
    // host and goes on to the failure handling.
    if (!success && (tag == kFirstRequest || tag == kSecondRequest)) {
        KsxHttpProxyHelper::switchAfterFailedGridRequest();
        if (tag == kFirstRequest) {
            updateGridItems(kSecondRequest);
            // Returning here posts nothing: the notification waits for the second request.
            return;
        }
    }

    // Computed before storeDocument writes the file, so it is true when no cached grid existed
    // before this answer.
    const bool first = !KsxAppsGridDocumentCache::gridFileExists();
    if (!success) {
        m_usageTime.usageTimeGridUpdateFailure();
        updateGridItemsCallbackFailed(first);
    } else {
        KsxAppsGridDocumentCache::storeDocument(body.toUtf8());
        updateAppsGridWithJSONDict(document, false);
        const auto items = m_allGridItems;
        // A new grid may name other pictures, or come from a server that mended the old ones.
        KsxAppsGridImageCache::forgetFailures();
        for (const auto& item : items)
            (void)getGridImage(item->iconURL(), &KsxAppsGridImageCache::iconLoadCallback, guard());
        (void)getGridItemButtonImage(items);
        m_usageTime.usageTimeGridUpdateSuccess();
        KsxAppsGridInstalls::sharedInstalls()->updateInstalledAppsFromDeviceAndWithGridApps(items);
        updateGridItemsCallbackSuccess(first);
        KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    }
    // Both paths clear the flag and notify, so listeners hear once per finished sequence.
    m_gridUpdateInProgress = false;
    postGridHasBeenLoadedNotification();
}

void KsxAppsGrid::postGridHasBeenLoadedNotification()
{
    platform::NotificationCenter::defaultCenter().post(kKsxGridHasBeenLoaded);
}

QString KsxAppsGrid::createGridUrlWithParams(const QString& baseUrl, const QString& appName, bool getNews)
{
    return KsxAppsGridAddresses::createGridUrlWithParams(baseUrl, appName, getNews, m_countryCodeOverride,
                                                         m_usageTime.getUserUsageTimeForUrl(),
                                                         m_videoSharingGalleryEnabled);
}

// ---------------------------------------------------------------- cache and images

bool KsxAppsGrid::updateAppsGridFromFile()
{
    const std::optional<QString> text = KsxAppsGridDocumentCache::readDocument();
    // Returns true whenever a cached text exists, even if it fails to parse and so leaves no
    // groups.
    if (!text)
        return false;
    (void)updateAppsGridWithJSONStr(*text, true);
    return true;
}

QImage KsxAppsGrid::getGridItemButtonImage()
{
    const auto items = getGridItems();
    return getGridItemButtonImage(items);
}

QImage KsxAppsGrid::getGridItemButtonImage(const std::vector<KsxAppsGridItemPtr>& items)
{
    QString url;
    // The button URL is taken in order: this app's own item, then under the device test the item
    // whose appId is the scheme plus "ipad", then any item with a button URL.
    for (const auto& item : items) {
        if (item->isThisAppItem() && !item->appGridButtonUrl().isNull()) {
            url = item->appGridButtonUrl();
            break;
        }
    }
    if (url.isNull() && !platform::Device::isTablet() && isIPad()) {
        const QString tabletEdition = KsxAppsGridItem::getAppURLScheme() + QStringLiteral("ipad");
        for (const auto& item : items) {
            if (item->appId() == tabletEdition && !item->appGridButtonUrl().isNull()) {
                url = item->appGridButtonUrl();
                break;
            }
        }
    }
    if (url.isNull()) {
        for (const auto& item : items) {
            if (!item->appGridButtonUrl().isNull()) {
                url = item->appGridButtonUrl();
                break;
            }
        }
    }
    // No item with a button URL gives an empty image and no request.
    if (url.isNull())
        return {};
    url = getRetinaImageUrl(url, false);
    return getGridImage(
        url,
        [this](KsxAsyncHttpRequest& request) {
            // Only a picture now in the cache is news: told of anything else, the delegate would
            // ask for it again at once.
            if (iconLoadCallback(request) && m_delegate) {
                // The callback captures this, so the liveness token is checked when the delayed
                // call runs, as well as the delegate.
                platform::Scheduler::shared().after(kGridIconNotifyDelay, this, [this, alive = guard()] {
                    if (!alive.expired() && m_delegate)
                        m_delegate->gridIconIsAvailable();
                });
            }
        },
        // The stage shows the button as soon as its picture is here.
        guard(), KsxAsyncHttpRequest::Lane::ShownPictures);
}

// ---------------------------------------------------------------- the document

bool KsxAppsGrid::updateAppsGridWithJSONStr(const QString& text, bool isCachedData)
{
    const std::optional<QJsonObject> dict = parseObject(text);
    updateAppsGridWithJSONDict(dict, isCachedData);
    return dict.has_value();
}

void KsxAppsGrid::updateAppsGridWithJSONDict(const std::optional<QJsonObject>& dict, bool isCachedData)
{
    std::vector<KsxAppsGridGroupPtr> groups;
    std::vector<KsxAppsGridItemPtr> items;
    // Capacity hints only. The vectors grow past them as needed.
    groups.reserve(20);
    items.reserve(100);
    if (dict) {
        const QString thisApp = KsxAppsGridItem::getAppURLScheme();
        const QJsonArray groupList =
            KsxJSONArrayExt::getArrayFromJSONDict(*dict, QStringLiteral("appGroups")).value_or(QJsonArray{});
        for (const QJsonValue& element : groupList) {
            auto group = std::make_shared<KsxAppsGridGroup>(element.toObject(), thisApp);
            items.insert(items.end(), group->appsGridItems().begin(), group->appsGridItems().end());
            groups.push_back(std::move(group));
        }
        // Items are replaced only for a parsed document, while groups are replaced on every call
        // below.
        m_allGridItems = std::move(items);

        auto string = [&](const char* key) {
            return KsxJSONArrayExt::getStringFromJSONDict(*dict, QLatin1String(key));
        };
        auto link = [&](const char* key) {
            const QString value = string(key);
            // The three link fields read "0" when missing, which matches their initial values.
            return value.isNull() ? QStringLiteral("0") : value;
        };
        m_adProvidersList = ksxStringListFromJSONDict(*dict, QStringLiteral("adProviderPriority"));
        m_fbLikeLink = link("fbl");
        m_aboutFBLink = link("aboutFBUrl");
        m_aboutTWLink = link("aboutTWUrl");
        m_appStoreGiftUrl = string("giftUrl");
        m_pushNotificationsURL = string("pnp");
        m_promoText = string("promoText");
        m_promoHTML = string("promoRichText");
        m_newsletterSubscribeBody = string("news_body");
        m_newsletterSubscribeSubject = string("news_subject");
        m_newsletterSubscriptionCode =
            string("subscribed") == QLatin1String("true") ? QStringLiteral("true") : QString();
        m_newsletterSubscribeEmail = string("subscriptionEmail");
        m_inAppNewsAlertURL = string("promoVideoUrl");
        m_inAppNewsAlertText = string("promoVideoText");
        KsxNews* news = KsxNews::sharedNews();
        // News is taken only from a fresh network answer, never from the cache, and only when a
        // news instance exists.
        if (!isCachedData && news)
            news->processNewsData(dict->value(QStringLiteral("news")));
    }
    // Clearing the pages makes the preordered order be rebuilt from the new groups.
    m_pages.clear();
    // A text that does not parse leaves no groups, but every other field, the item list
    // included, keeps what the last good document gave.
    m_appsGridGroups = std::move(groups);
}

const std::vector<KsxAppsGridItemPtr>& KsxAppsGrid::getGridItems()
{
    if (m_appsGridGroups.empty())
        (void)updateAppsGridFromFile();
    return m_allGridItems;
}

std::optional<std::vector<KsxAppsGridItemPtr>> KsxAppsGrid::getGridItemsForPage(int page)
{
    if (m_appsGridGroups.empty())
        (void)updateAppsGridFromFile();
    // A negative page means every item. Example: with 3 groups, page 3 gives nullopt.
    if (page < 0)
        return m_allGridItems;
    const auto& pages = appsGridGroupsPreordered();
    if (page >= static_cast<int>(pages.size()))
        return std::nullopt;
    return pages[static_cast<std::size_t>(page)]->appsGridItems();
}

bool KsxAppsGrid::hasItemsToDisplay()
{
    for (const auto& item : getGridItems()) {
        if (!item->isAppHidden())
            return true;
    }
    return false;
}

int KsxAppsGrid::getGroupCount()
{
    // Unlike the item readers, this never loads the file: it reports 0 until groups are loaded.
    if (m_appsGridGroups.empty())
        return 0;
    return static_cast<int>(appsGridGroupsPreordered().size());
}

KsxAppsGridGroupPtr KsxAppsGrid::appsGridGroupForPage(int page)
{
    if (page < 0 || page >= getGroupCount())
        return nullptr;
    return appsGridGroupsPreordered()[static_cast<std::size_t>(page)];
}

int KsxAppsGrid::adProvider()
{
    // Each read while the value stays negative asks for the items, which reads the file only while
    // no groups are held.
    if (m_adProvider < 0)
        (void)getGridItems();
    return m_adProvider;
}

// ---------------------------------------------------------------- events of the grid screens

void KsxAppsGrid::didShowPage(int page)
{
    // Pages outside the loaded groups log nothing.
    if (page < 0 || page >= getGroupCount())
        return;
    KsxAnalitics::event(QStringLiteral("GridPageShown"),
                        {{QStringLiteral("group"), appsGridGroupForPage(page)->groupId().toVariant()}});
}

void KsxAppsGrid::logGridItemClick(const KsxAppsGridItem& item, const QString& location)
{
    // Example: appId "abc" opened in the store logs appName "abc in store".
    KsxAnalitics::event(QStringLiteral("GridIconClicked"),
                        {{QStringLiteral("appName"), item.appId() + QLatin1Char(' ') + location}});
}

void KsxAppsGrid::didClickOnGridItemWillOpenAppStorePage(const KsxAppsGridItem& item)
{
    logGridItemClick(item, QStringLiteral("in store"));
}

void KsxAppsGrid::didClickOnGridItemWillOpenAppOnDevice(const KsxAppsGridItem& item)
{
    logGridItemClick(item, QStringLiteral("on device"));
}

void KsxAppsGrid::didClickOnGridItemGiftIcon(const KsxAppsGridItem& item)
{
    KsxAnalitics::event(QStringLiteral("GridIconClicked"), {{QStringLiteral("GridGiftAnApp"), item.appId()}});
}

void KsxAppsGrid::didClickOnGridItemTellAFriendIcon()
{
    KsxAnalitics::event(QStringLiteral("GridTellAFriend"));
}

void KsxAppsGrid::didSendTellAFriendEMail()
{
    KsxAnalitics::event(QStringLiteral("GridTellAFriendEmailSent"));
}

void KsxAppsGrid::didCloseGridView()
{
    KsxAnalitics::event(QStringLiteral("GridClose"));
}
