#include "ksx/ksxappsgrid.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxfilelib.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxnews.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/ui/device.h"

#include <cmath>

namespace {
const QString kFirstRequest = QStringLiteral("1st_req");
const QString kSecondRequest = QStringLiteral("2nd_req");
constexpr double kUncheckedRecheckGuard = 50;
constexpr double kGridRequestTimeout = 30;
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
    loadUsageTimeData();
    m_didStartWithCachedGrid = gridFileExists();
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
    if (m_gridUpdateInProgress)
        return;
    if (m_appsGridGroups.empty())
        (void)getGridItemsForPage(m_homeGroup);
    postGridHasBeenLoadedNotification();
}

void KsxAppsGrid::updateGridItemsIfNeeded()
{
    bool stale = true;
    if (const auto modified = KsxFileLib::getFileModificationDate(dataFilePath())) {
        // A file dated in the future counts by its distance from now.
        stale = std::fabs(KsxFileLib::toReferenceSeconds(*modified) - now()) > m_appsGridRefreshInterval;
    }
    if (m_forceGridRefreshFlag) {
        m_forceGridRefreshFlag = false;
        updateGridItems();
        return;
    }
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
    if (requestTag.isNull() && m_gridRequestsCounterPerSession == 1)
        requestTag = kFirstRequest;
    const bool getNews = requestTag == kFirstRequest || requestTag == kSecondRequest;
    const QString address =
        createGridUrlWithParams(m_appsGridBaseURL, KsxAppsGridItem::getAppURLScheme(), getNews);
    m_lastDateCheck = now();

    auto request = KsxAsyncHttpRequest::create(address);
    request->setCallback([this](KsxAsyncHttpRequest& r) { updateGridItemsCallback(r); }, guard());
    request->setTimeoutInterval(kGridRequestTimeout);
    request->setAcceptEncodingGZip(true);
    request->setMaximumBodySize(kMaximumDocumentSize);
    request->setRequestIdStr(requestTag);
    request->setRequestId(m_gridRequestsCounter);
    request->setHttpMethod(QStringLiteral("POST"));
    const bool sent = request->sendRequestWithBody(KsxAppsGridInstalls::sharedInstalls()->requestBody());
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

    if (success && request.requestId() > m_gridRequestsMaxIdCompleted)
        m_gridRequestsMaxIdCompleted = request.requestId();
    // An older answer after a newer success changes nothing, not even the host switch.
    if (request.requestId() < m_gridRequestsMaxIdCompleted)
        return;

    const QString tag = request.requestIdStr();
    if (!success && (tag == kFirstRequest || tag == kSecondRequest)) {
        KsxHttpProxyHelper::switchAfterFailedGridRequest();
        if (tag == kFirstRequest) {
            updateGridItems(kSecondRequest);
            return;
        }
    }

    const bool first = !gridFileExists();
    if (!success) {
        usageTimeGridUpdateFailure();
        updateGridItemsCallbackFailed(first);
    } else {
        if (const auto written = platform::writeFileAtomically(dataFilePath(), body.toUtf8())) {
            // The file's date is the time of the answer on the program's clock, which drives the
            // age rule.
            (void)KsxFileLib::setFileModificationDate(dataFilePath(),
                                                      KsxFileLib::fromReferenceSeconds(now()));
        } else {
            platform::logWarning(QStringLiteral("Could not write the grid cache: %1").arg(written.errorMessage()));
        }
        updateAppsGridWithJSONDict(document, false);
        const auto items = m_allGridItems;
        for (const auto& item : items)
            (void)getGridImage(item->iconURL(), &KsxAppsGrid::iconLoadCallback, guard());
        (void)getGridItemButtonImage(items);
        usageTimeGridUpdateSuccess();
        KsxAppsGridInstalls::sharedInstalls()->updateInstalledAppsFromDeviceAndWithGridApps(items);
        updateGridItemsCallbackSuccess(first);
        KsxHttpProxyHelper::checkIfPrimaryAddressReachable();
    }
    m_gridUpdateInProgress = false;
    postGridHasBeenLoadedNotification();
}

void KsxAppsGrid::postGridHasBeenLoadedNotification()
{
    platform::NotificationCenter::defaultCenter().post(kKsxGridHasBeenLoaded);
}

QVariantMap KsxAppsGrid::genericUrlParameters() const
{
    return {{QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
            {QStringLiteral("model"), KsxUIDeviceHardware::platform()},
            {QStringLiteral("did"), KsxUIDeviceHardware::uniqueIdentifier()},
            {QStringLiteral("os"), KsxUIDeviceHardware::systemVersion()},
            {QStringLiteral("lc"), KsxLocalizationLib::getUserLanguageSetting()}};
}

QString KsxAppsGrid::createGridUrlWithParams(const QString& baseUrl, const QString& appName, bool getNews)
{
    QVariantMap params = genericUrlParameters();
    if (!m_countryCodeOverride.isNull())
        params.insert(QStringLiteral("cc"), m_countryCodeOverride);
    params.insert(QStringLiteral("appname"), appName);
    params.insert(QStringLiteral("ut"), QString::number(getUserUsageTimeForUrl()));
    params.insert(QStringLiteral("last_update"), getGridLastTimeUpdatedStr());
    params.insert(QStringLiteral("vsg"),
                  m_videoSharingGalleryEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    if (getNews) {
        const long long timestamp = KsxNews::sharedDebugMode() ? 0 : KsxNews::getNewsTimestamp();
        params.insert(QStringLiteral("newsTs"), QString::number(timestamp));
    }
    return baseUrl + QLatin1Char('?') + KsxURLUtils::createQueryStringFromDict(params);
}

QString KsxAppsGrid::createNewsUrlByAddingStdParams(const QString& url) const
{
    return url + QLatin1Char('&') + KsxURLUtils::createQueryStringFromDict(genericUrlParameters());
}

QString KsxAppsGrid::createQueryStringFromDict(const std::optional<QVariantMap>& dict) const
{
    return KsxURLUtils::createQueryStringFromDict(dict ? *dict : genericUrlParameters());
}

QVariantMap KsxAppsGrid::genericProxyPingParams()
{
    return {{QStringLiteral("appname"), KsxAppsGridItem::getAppURLScheme()},
            {QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
            {QStringLiteral("dm"), KsxNews::sharedDebugMode() ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("did"), KsxUIDeviceHardware::uniqueIdentifier()}};
}

// ---------------------------------------------------------------- cache and images

QString KsxAppsGrid::dataFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("Grid2.json"));
}

bool KsxAppsGrid::gridFileExists() const
{
    return QFileInfo::exists(dataFilePath());
}

bool KsxAppsGrid::updateAppsGridFromFile()
{
    const auto data = platform::readRegularFile(dataFilePath(), kMaximumDocumentSize);
    if (!data) {
        if (QFileInfo(dataFilePath()).isSymLink() || QFileInfo::exists(dataFilePath()))
            platform::logWarning(QStringLiteral("The grid cache is not read: %1").arg(data.errorMessage()));
        return false;
    }
    if (data->isEmpty())
        return false;
    (void)updateAppsGridWithJSONStr(QString::fromUtf8(*data), true);
    return true;
}

QString KsxAppsGrid::getGridLastTimeUpdatedStr()
{
    return getFileLastUpdatedTime(dataFilePath());
}

QString KsxAppsGrid::getFileLastUpdatedTime(const QString& path)
{
    const auto modified = KsxFileLib::getFileModificationDate(path);
    if (!modified)
        return QStringLiteral("0");
    return QString::number(std::round(KsxFileLib::toReferenceSeconds(*modified)), 'f', 0);
}

void KsxAppsGrid::invalidateLastCheckDate()
{
    (void)KsxFileLib::setOldFileDate(dataFilePath());
}

QString KsxAppsGrid::imageCacheFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("GridCache"));
}

QString KsxAppsGrid::imageCachePathForUrl(const QString& url)
{
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1).section(QLatin1Char('?'), 0, 0);
    if (url.isEmpty() || name.isEmpty())
        return {};
    // Named after the whole address (its primary-host form, so the fallback twin shares it):
    // two images with the same file name on different paths must not share a cache file, and a
    // server's name never becomes a path of ours.
    QString suffix = QFileInfo(name).suffix().toLower();
    suffix.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString key = KsxURLUtils::sha1StringWithString(KsxHttpProxyHelper::getFallbackUrl(url));
    return imageCacheFilePath() + QLatin1Char('/') + key +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QImage KsxAppsGrid::getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback,
                                 std::weak_ptr<const void> guard)
{
    const QString path = imageCachePathForUrl(url);
    if (path.isNull())
        return {};
    if (const auto cached = platform::readRegularFile(path, kMaximumImageSize)) {
        QImage image = QImage::fromData(*cached);
        if (!image.isNull())
            return image;
        // Not an image: fetched again below.
    }
    QDir().mkpath(imageCacheFilePath());
    if (callback) {
        auto request = KsxAsyncHttpRequest::create(url);
        request->setMaximumBodySize(kMaximumImageSize);
        request->setCallback(std::move(callback), std::move(guard));
        (void)request->sendRequest();
    }
    return {};
}

void KsxAppsGrid::iconLoadCallback(KsxAsyncHttpRequest& request)
{
    if (!request.isHTTPSuccess() || !request.receivedData())
        return;
    const QByteArray& data = *request.receivedData();
    // Only pictures are kept: an error page stored as an icon would never be fetched again.
    if (QImage::fromData(data).isNull())
        return;
    const QString path = imageCachePathForUrl(request.urlStr());
    if (path.isNull())
        return;
    QDir().mkpath(imageCacheFilePath());
    if (!platform::writeFileAtomically(path, data))
        platform::logWarning(QStringLiteral("Could not cache the image %1").arg(request.urlStr()));
}

QImage KsxAppsGrid::getGridItemButtonImage()
{
    const auto items = getGridItems();
    return getGridItemButtonImage(items);
}

QImage KsxAppsGrid::getGridItemButtonImage(const std::vector<KsxAppsGridItemPtr>& items)
{
    QString url;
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
    if (url.isNull())
        return {};
    url = getRetinaImageUrl(url, false);
    return getGridImage(
        url,
        [this](KsxAsyncHttpRequest& request) {
            iconLoadCallback(request);
            if (request.isHTTPSuccess() && m_delegate) {
                platform::Scheduler::shared().after(kGridIconNotifyDelay, this, [this, alive = guard()] {
                    if (!alive.expired() && m_delegate)
                        m_delegate->gridIconIsAvailable();
                });
            }
        },
        guard());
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
        m_allGridItems = std::move(items);

        auto string = [&](const char* key) {
            return KsxJSONArrayExt::getStringFromJSONDict(*dict, QLatin1String(key));
        };
        auto link = [&](const char* key) {
            const QString value = string(key);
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
        if (!isCachedData && news)
            news->processNewsData(dict->value(QStringLiteral("news")));
    }
    m_appsGridGroupsPreordered.clear();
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
    if (page < 0)
        return m_allGridItems;
    prepareGroupsIfNeeded();
    if (page >= static_cast<int>(m_appsGridGroupsPreordered.size()))
        return std::nullopt;
    return m_appsGridGroupsPreordered[static_cast<std::size_t>(page)]->appsGridItems();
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
    if (m_appsGridGroups.empty())
        return 0;
    prepareGroupsIfNeeded();
    return static_cast<int>(m_appsGridGroupsPreordered.size());
}

KsxAppsGridGroupPtr KsxAppsGrid::appsGridGroupForPage(int page)
{
    if (page < 0 || page >= getGroupCount())
        return nullptr;
    return m_appsGridGroupsPreordered[static_cast<std::size_t>(page)];
}

int KsxAppsGrid::homeGroup()
{
    prepareGroupsIfNeeded();
    return m_homeGroup;
}

const std::vector<KsxAppsGridGroupPtr>& KsxAppsGrid::appsGridGroupsPreordered()
{
    prepareGroupsIfNeeded();
    return m_appsGridGroupsPreordered;
}

int KsxAppsGrid::adProvider()
{
    if (m_adProvider < 0)
        (void)getGridItems();
    return m_adProvider;
}

void KsxAppsGrid::prepareGroupsIfNeeded()
{
    const int orientation = platform::Application::shared().statusBarOrientation();
    const bool landscape = !platform::Device::isTablet() && (orientation == 3 || orientation == 4);
    if (!m_appsGridGroupsPreordered.empty() && landscape == m_pagesLandscape)
        return;
    m_appsGridGroupsPreordered.clear();
    m_pagesLandscape = landscape;
    const std::size_t pageSize = landscape ? 8 : 9;
    for (const auto& group : m_appsGridGroups) {
        if (group->appsGridItems().size() <= pageSize) {
            m_appsGridGroupsPreordered.push_back(group);
            continue;
        }
        KsxAppsGridGroupPtr page;
        for (const auto& item : group->appsGridItems()) {
            if (item->isAppHidden())
                continue;
            if (!page || page->appsGridItems().size() == pageSize) {
                page = KsxAppsGridGroup::initWithKsxAppsGridGroup(*group);
                m_appsGridGroupsPreordered.push_back(page);
            }
            page->addAppsGridItem(item);
        }
    }
    computeHomeGroup();
}

void KsxAppsGrid::computeHomeGroup()
{
    auto findPage = [this](auto matches) {
        for (std::size_t i = 0; i < m_appsGridGroupsPreordered.size(); ++i) {
            for (const auto& item : m_appsGridGroupsPreordered[i]->appsGridItems()) {
                if (matches(*item))
                    return static_cast<int>(i);
            }
        }
        return -1;
    };
    int home = findPage([](const KsxAppsGridItem& item) { return item.isThisAppItem(); });
    if (home < 0 && !platform::Device::isTablet() && isIPad()) {
        const QString tabletEdition = KsxAppsGridItem::getAppURLScheme() + QStringLiteral("ipad");
        home = findPage([&](const KsxAppsGridItem& item) { return item.appId() == tabletEdition; });
    }
    m_homeGroup = home < 0 ? 0 : home;
}

QString KsxAppsGrid::getRetinaImageUrl(const QString& url, bool isAppIcon)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    QString name = url.mid(slash + 1);
    if (isRetinaDisplay()) {
        const QString from = isAppIcon ? QStringLiteral("57") : QStringLiteral("60");
        if (!name.contains(from))
            return url;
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

bool KsxAppsGrid::isIPad()
{
    return KsxUIDeviceHardware::platform().toLower().contains(QStringLiteral("ipad"));
}

bool KsxAppsGrid::isRetinaDisplay()
{
    return KsxUtils::isRetinaDisplay();
}

// ---------------------------------------------------------------- events of the grid screens

void KsxAppsGrid::didShowPage(int page)
{
    if (page < 0 || page >= getGroupCount())
        return;
    KsxAnalitics::event(QStringLiteral("GridPageShown"),
                        {{QStringLiteral("group"), appsGridGroupForPage(page)->groupId().toVariant()}});
}

void KsxAppsGrid::logGridItemClick(const KsxAppsGridItem& item, const QString& location)
{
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

// ---------------------------------------------------------------- push token and usage time

void KsxAppsGrid::registerForPushWithProvider(const QByteArray& deviceToken)
{
    m_pushDeviceToken = NSData_KsxHexAdditions::stringWithHexBytes(deviceToken);
    const double last = platform::UserDefaults::standard().doubleForKey(QStringLiteral("lastAPNReg"));
    if (now() - last > m_pushTokenRefreshInterval)
        sendPushProviderDeviceToken(deviceToken);
}

QString KsxAppsGrid::getPushNotificationsURL(const QByteArray& deviceToken) const
{
    if (m_pushNotificationsURL.isNull())
        return {};
    QVariantMap params = genericPushParameters();
    params.insert(QStringLiteral("pt"), NSData_KsxHexAdditions::stringWithHexBytes(deviceToken));
    return KsxURLUtils::urlStringWithParameters(m_pushNotificationsURL, params);
}

void KsxAppsGrid::sendPushProviderDeviceToken(const QByteArray& deviceToken)
{
    const QString address = getPushNotificationsURL(deviceToken);
    if (address.isNull())
        return;
    auto request = KsxAsyncHttpRequest::create(address);
    request->setCallback(
        [](KsxAsyncHttpRequest& r) {
            if (r.isHTTPSuccess()) {
                platform::UserDefaults::standard().setDouble(QStringLiteral("lastAPNReg"), now());
                platform::UserDefaults::standard().synchronize();
            }
        },
        guard());
    (void)request->sendRequest();
}

namespace {
// The local zone's name and its offset from GMT without daylight saving, in seconds: the same
// number in summer and in winter.
std::pair<QString, int> localZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return {QString::fromUtf8(zone.id()), zone.standardTimeOffset(QDateTime::currentDateTimeUtc())};
}
} // namespace

QVariantMap KsxAppsGrid::genericVideoParameters()
{
    const auto [zone, offset] = localZone();
    return {{QStringLiteral("languageCode"), KsxLocalizationLib::getUserLanguageSetting()},
            {QStringLiteral("tz"), zone},
            {QStringLiteral("tzo"), QString::number(offset)}};
}

QString KsxAppsGrid::getShareVideoUrl(const QString& format, const QString& appName, const QString& videoUrl)
{
    const QStringList values = {KsxURLUtils::URL_UTF8EncodedString(appName),
                                KsxURLUtils::URL_UTF8EncodedString(videoUrl),
                                KsxURLUtils::URL_UTF8EncodedString(KsxUIDeviceHardware::uniqueIdentifier())};
    // Filled left to right in one pass, so a "%@" inside a value is never filled itself.
    QString address;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        address += format.mid(from, at - from) + value;
        from = at + 2;
    }
    address += format.mid(from);
    return KsxHttpProxyHelper::getUrl(KsxURLUtils::urlStringWithParameters(address, genericVideoParameters()));
}

QString KsxAppsGrid::getTimeZoneInfoParams()
{
    const auto [zone, offset] = localZone();
    return QStringLiteral("timeZoneId=%1&timeZoneOffset=%2")
        .arg(KsxURLUtils::URL_UTF8EncodedString(zone))
        .arg(qint64(offset) * 1000);
}

QVariantMap KsxAppsGrid::genericPushParameters() const
{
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

bool KsxAppsGrid::isFirstPushNotificationRegistrationResponse()
{
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.boolForKey(QStringLiteral("APNRegResp")))
        return false;
    defaults.setBool(QStringLiteral("APNRegResp"), true);
    defaults.synchronize();
    return true;
}

void KsxAppsGrid::loadUsageTimeData()
{
    auto& defaults = platform::UserDefaults::standard();
    m_usageTimeCurrent = static_cast<double>(defaults.integerForKey(QStringLiteral("g_cut")));
    m_usageTimePrevious = static_cast<double>(defaults.integerForKey(QStringLiteral("g_put")));
    m_usageTimeStartTime = now();
}

void KsxAppsGrid::resetUsageTimeStartTime()
{
    m_usageTimeStartTime = now();
}

void KsxAppsGrid::updateUsageTime(bool save)
{
    const double t = now();
    m_usageTimeCurrent += t - m_usageTimeStartTime;
    m_usageTimeStartTime = t;
    if (save)
        saveUsageTimeData();
}

void KsxAppsGrid::saveUsageTimeData() const
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger(QStringLiteral("g_cut"), static_cast<qint64>(m_usageTimeCurrent));
    defaults.setInteger(QStringLiteral("g_put"), static_cast<qint64>(m_usageTimePrevious));
    defaults.synchronize();
}

int KsxAppsGrid::getUserUsageTimeForUrl()
{
    m_reportedPrevious = m_usageTimePrevious != 0;
    if (m_reportedPrevious) {
        m_reportedUsage = static_cast<int>(m_usageTimePrevious);
        return m_reportedUsage;
    }
    updateUsageTime(false);
    m_reportedUsage = static_cast<int>(m_usageTimeCurrent);
    return m_reportedUsage;
}

void KsxAppsGrid::usageTimeGridUpdateSuccess()
{
    if (m_reportedPrevious) {
        // Only the repeated report went through; the time counted since is still unreported.
        m_usageTimePrevious = 0;
        saveUsageTimeData();
        return;
    }
    m_usageTimePrevious = 0;
    resetUsageTimeData();
}

void KsxAppsGrid::usageTimeGridUpdateFailure()
{
    if (m_usageTimePrevious != 0)
        return;
    m_usageTimePrevious = m_usageTimeCurrent;
    resetUsageTimeData();
}

void KsxAppsGrid::resetUsageTimeData()
{
    m_usageTimeCurrent = 0;
    m_usageTimeStartTime = now();
    saveUsageTimeData();
}
