/*
 * Keeps the list of video clips, prepares them one at a time and chooses which may play. At
 * construction the list comes from the cached property-list copy of the last server reply, or else
 * from the bundle's built-in clips. A later server reply replaces it, is saved to that cache and
 * clears leftovers of ads it no longer holds. Each list fills a queue, and checkForPendingAds
 * takes the first clip not yet ready. prepareAd downloads its archive, writes "vad_d", extracts it
 * and writes "vad_e", each step resumed by a notification matched against m_pendingAd. getReadyAds
 * then filters the ready clips by play mode.
 */
#include "ads/ksxvideoadcontroller.h"

#include "ads/extractzip.h"
#include "ads/resumabledownload.h"
#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Names of the notifications posted by the download and extraction workers; each handler ignores
// any whose sender is not the clip being prepared.
const QString kDownloadDone = QStringLiteral("resumableDownloadNotificationDone");
const QString kDownloadFailed = QStringLiteral("resumableDownloadNotificationFailed");
const QString kExtractDone = QStringLiteral("zipArchiveNotificationDone");
const QString kExtractFailed = QStringLiteral("zipArchiveNotificationFailed");
const QString kProviderPrefix = QStringLiteral("kestrixv:");

// A JSON value as a property list can hold it: nulls have no property-list form and are left
// out (they read back as a missing key, which the list reads the same way).
QVariant toPropertyListValue(const QJsonValue& value)
{
    // Objects and arrays are rebuilt recursively so that nulls at any depth are dropped; scalars
    // convert directly.
    if (value.isObject()) {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isNull() && !it.value().isUndefined()) {
                map.insert(it.key(), toPropertyListValue(it.value()));
            }
        }
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isNull() && !item.isUndefined()) {
                list << toPropertyListValue(item);
            }
        }
        return list;
    }
    return value.toVariant();
}

QString stringOrNone(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    // A missing or non-string value, such as a number, gives a null string.
    return v.isString() ? v.toString() : QString();
}

// The "ads" of a reply as a list, a single object counting as a list of one.
QJsonArray adEntries(const QJsonObject& reply)
{
    const QJsonValue adsValue = reply.value(QStringLiteral("ads"));
    // A missing "ads" gives an empty list. Any other non-array value, null included, becomes a
    // one-entry list, which parseVideoAds then judges like any entry.
    if (adsValue.isArray()) {
        return adsValue.toArray();
    }
    QJsonArray entries;
    if (!adsValue.isUndefined()) {
        entries.append(adsValue);
    }
    return entries;
}

} // namespace

KsxVideoAdController::KsxVideoAdController()
{
    // The impressions are reported once per run of the list's keeper.
    KsxVideoAd::forgetReportedImpressions();
    // The observers are registered before loadAds, because loadAds may start a download or
    // extraction whose result comes back by notification.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kDownloadDone, [this](const platform::Notification& n) { downloadDone(n); });
    center.addObserver(this, kDownloadFailed, [this](const platform::Notification& n) { downloadFailed(n); });
    center.addObserver(this, kExtractDone, [this](const platform::Notification& n) { extractionDone(n); });
    center.addObserver(this, kExtractFailed,
                       [this](const platform::Notification& n) { extractionFailed(n); });
    // The intro clip is built in and so ready at once; only its short-frame count is read, from
    // the bundle.
    m_introAd = std::make_shared<KsxVideoAd>();
    m_introAd->setAdId(QStringLiteral("newsIntro"));
    m_introAd->setIsBuiltIn(true);
    m_introAd->checkForShortFramesCountFile();
    loadAds();
}

KsxVideoAdController::~KsxVideoAdController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

KsxVideoAdController* KsxVideoAdController::sharedController()
{
    // Never destroyed, like the other instances made on first use: the clips' animations stop
    // their timers on the scheduler, which may be gone by the time statics are destroyed.
    return &platform::SharedInstance<KsxVideoAdController>::orKept();
}

std::shared_ptr<KsxVideoAd> KsxVideoAdController::introAd()
{
    return sharedController()->m_introAd;
}

QString KsxVideoAdController::cachedListPath()
{
    return KsxUtils::cachesPath(QStringLiteral("ksxvad/vads.plist"));
}

void KsxVideoAdController::setAdProviders(const QJsonValue& providers)
{
    m_adProviderURL.clear();
    const QJsonArray list = providers.toArray();
    if (!list.isEmpty() && list.first().isString() && list.first().toString().startsWith(kProviderPrefix)) {
        m_adProviderURL = list.first().toString().mid(kProviderPrefix.size());
    }
}

void KsxVideoAdController::refreshAdsList()
{
    if (m_listRequested) {
        return;
    }
    // The flag is set before the ask and never cleared here, so only the first call reaches
    // getNewAdsFromServer.
    m_listRequested = true;
    getNewAdsFromServer();
}

std::vector<std::pair<QString, QString>> KsxVideoAdController::builtInAdList()
{
    return {
        {QStringLiteral("promo_puzzle"), QStringLiteral("ksxpuzzle")},
        {QStringLiteral("promo_garden"), QStringLiteral("ksxgarden")},
        {QStringLiteral("promo_chess"), QStringLiteral("ksxchess")},
        {QStringLiteral("promo_piano"), QStringLiteral("ksxpiano")},
        {QStringLiteral("promo_racing"), QStringLiteral("ksxracing")},
        {QStringLiteral("promo_weather"), QStringLiteral("ksxweather")},
        {QStringLiteral("promo_cooking"), QStringLiteral("ksxcooking")},
        {QStringLiteral("promo_soccer"), QStringLiteral("ksxsoccer")},
        {QStringLiteral("promo_space"), QStringLiteral("ksxspace")},
        {QStringLiteral("promo_painting"), QStringLiteral("ksxpainting")},
        {QStringLiteral("promo_guitar"), QStringLiteral("ksxguitar")},
        {QStringLiteral("promo_camping"), QStringLiteral("ksxcamping")},
    };
}

KsxVideoAdList KsxVideoAdController::builtInAds()
{
    const bool tablet = platform::Device::isTablet();
    // A retina phone gets "promo_puzzle_334" with the app "ksxpuzzle"; a tablet gets
    // "promo_puzzle_404" with "ksxpuzzleipad".
    const QString suffix =
        tablet ? QStringLiteral("_404")
               : (KsxUtils::isRetinaDisplay() ? QStringLiteral("_334") : QStringLiteral("_167"));
    KsxVideoAdList ads;
    for (const auto& [prefix, scheme] : builtInAdList()) {
        auto ad = std::make_shared<KsxVideoAd>();
        ad->setAdId(prefix + suffix);
        // A clip the bundle does not carry would only ever show the intro in its place.
        if (!QFileInfo(ad->getBuiltInExtractPath()).isDir()) {
            continue;
        }
        ad->setAdAppId(tablet ? scheme + QStringLiteral("ipad") : scheme);
        ad->setIsBuiltIn(true);
        ad->checkIfAppInstalled();
        ad->checkForShortFramesCountFile();
        ads.push_back(std::move(ad));
    }
    return ads;
}

void KsxVideoAdController::loadAds()
{
    std::optional<KsxVideoAdList> list;
    // A cached copy that is not a map, or that parseVideoAds refuses, falls back to the built-in
    // clips. A cached list that parses to no clips is still used as it stands.
    if (auto cached = platform::PropertyList::readFile(cachedListPath());
        cached && cached->typeId() == QMetaType::QVariantMap) {
        list = parseVideoAds(QJsonObject::fromVariantMap(cached->toMap()));
    }
    m_videoAds = list ? std::move(*list) : builtInAds();
    // Leftovers are cleared only against a list read from the cache; with the built-in list no
    // cleanup runs.
    if (list) {
        removeLeftoversOfUnlistedAds();
    }
    addAdsToPendingQueue(m_videoAds);
}

void KsxVideoAdController::getNewAdsFromServer()
{
    // One ask at a time: a slow answer is waited for, never asked for again beside it.
    if (m_adProviderURL.isEmpty() || m_askingForAds) {
        return;
    }
    // The query carries the clip size from getAdSize, the app's scheme, version and language, and
    // the device kind. The body lists installed apps from KsxAppsGridInstalls, or is just "ia="
    // when there is none.
    const QSize size = KsxVideoAd::getAdSize();
    const QVariantMap query{
        {QStringLiteral("w"), QString::number(size.width())},
        {QStringLiteral("h"), QString::number(size.height())},
        {QStringLiteral("appid"), KsxAppsGridItem::getAppURLScheme()},
        {QStringLiteral("v"), KsxAppsGridItem::getAppVersion()},
        {QStringLiteral("lc"), KsxLocalizationLib::getUserLanguageSetting()},
        {QStringLiteral("platform"),
         platform::Device::isTablet() ? QStringLiteral("iPad") : QStringLiteral("iPhone")},
    };
    auto request = KsxAsyncHttpRequest::create(KsxURLUtils::urlStringWithParameters(m_adProviderURL, query),
                                               QStringLiteral("POST"));
    request->setTimeoutInterval(30);
    // The callback holds a weak copy of m_alive. Once the controller is destroyed that copy
    // expires, and the reply is dropped instead of touching this.
    std::weak_ptr<int> alive = m_alive;
    request->setCallback(
        [this, alive](KsxAsyncHttpRequest& r) {
            if (!alive.expired()) {
                m_askingForAds = false;
                gotNewAdsFromServer(r);
            }
        },
        std::weak_ptr<const void>(m_alive));
    const KsxAppsGridInstalls* installs = KsxAppsGridInstalls::sharedInstalls();
    // The flag takes the send's result, so a send that could not start leaves it false and a later
    // call may ask again.
    m_askingForAds = request->sendRequestWithBody(installs ? installs->requestBody() : QStringLiteral("ia="));
}

std::optional<KsxVideoAdList> KsxVideoAdController::parseVideoAds(const QJsonObject& reply)
{
    const QJsonArray entries = adEntries(reply);
    KsxVideoAdList ads;
    // Only the first kMaxListedAds entries are read, so a malformed entry past the cap cannot
    // refuse the reply.
    for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), kMaxListedAds); ++i) {
        const QJsonValue entryValue = entries.at(i);
        // An entry that is not an object refuses the whole reply. So does one whose "ad" is
        // missing or empty, does not start with an object, or has no string "imageURL". A broken
        // reply therefore leaves the current list in place.
        if (!entryValue.isObject()) {
            return std::nullopt;
        }
        const QJsonObject entry = entryValue.toObject();
        QJsonArray adArray;
        const QJsonValue adValue = entry.value(QStringLiteral("ad"));
        // "ad" may be one object or a list; only its first element describes the clip.
        if (adValue.isArray()) {
            adArray = adValue.toArray();
        } else if (!adValue.isUndefined()) {
            adArray.append(adValue);
        }
        if (adArray.isEmpty() || !adArray.first().isObject()) {
            return std::nullopt;
        }
        const QJsonObject first = adArray.first().toObject();
        if (!first.value(QStringLiteral("imageURL")).isString()) {
            return std::nullopt;
        }
        auto ad = std::make_shared<KsxVideoAd>();
        ad->setAdActionUrl(stringOrNone(first, QStringLiteral("actionURL")));
        ad->setAdAssetsUrl(first.value(QStringLiteral("imageURL")).toString());
        // Only the web is asked for anything: never a local file, nor another protocol.
        if (!ResumableDownload::isFetchable(ad->adAssetsUrl())) {
            platform::logWarning(
                QStringLiteral("Video ad skipped, not a web address: %1").arg(ad->adAssetsUrl().left(200)));
            // An unusable address drops only this entry; the rest of the list is still taken.
            continue;
        }
        const QString impression = stringOrNone(entry, QStringLiteral("impressionCallbackURL"));
        // An impression address that cannot be fetched is dropped, so reportAdImpression sends
        // nothing for this clip.
        ad->setAdImpressionsCallbackURL(ResumableDownload::isFetchable(impression) ? impression : QString());
        ad->setAdAppId(stringOrNone(entry, QStringLiteral("advertisedAppId")));
        ad->setAdIdFromUrl();
        if (ad->adId().isEmpty()) {
            // An address whose file name is not a plain name never becomes a folder.
            platform::logWarning(QStringLiteral("Video ad skipped, unusable archive address: %1")
                                     .arg(ad->adAssetsUrl().left(200)));
            continue;
        }
        // A listed clip whose id matches a bundle folder is served from the bundle and is ready
        // without a download.
        ad->checkIfBuiltIn();
        ad->checkIfAppInstalled();
        ad->checkForShortFramesCountFile();
        ads.push_back(std::move(ad));
    }
    return ads;
}

void KsxVideoAdController::gotNewAdsFromServer(KsxAsyncHttpRequest& request)
{
    // A failed request, a missing body, non-object JSON or a refused list leaves the current list
    // and its queue untouched.
    if (!request.isHTTPSuccess() || !request.receivedData()) {
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(*request.receivedData());
    if (!doc.isObject()) {
        return;
    }
    std::optional<KsxVideoAdList> ads = parseVideoAds(doc.object());
    if (!ads) {
        return;
    }
    // What is kept is what was taken: the entries past the cap never reach the disk.
    QJsonObject kept = doc.object();
    // A reply with 60 entries is saved with its first 50, the same ones parseVideoAds took.
    if (const QJsonArray entries = adEntries(kept); entries.size() > kMaxListedAds) {
        QJsonArray taken;
        for (qsizetype i = 0; i < kMaxListedAds; ++i) {
            taken.append(entries.at(i));
        }
        kept.insert(QStringLiteral("ads"), taken);
    }
    // A cache that cannot be written is only logged. The new list is still used for this run, and
    // the next launch starts from the older copy or the built-in clips.
    if (!QDir().mkpath(QFileInfo(cachedListPath()).path())) {
        platform::logWarning(QStringLiteral("Video-ad folder could not be created"));
    } else if (auto written = platform::PropertyList::writeFile(cachedListPath(), toPropertyListValue(kept));
               !written) {
        platform::logWarning(QStringLiteral("Video-ad list not saved: %1").arg(written.error().message));
    }
    m_videoAds = std::move(*ads);
    removeLeftoversOfUnlistedAds();
    addAdsToPendingQueue(m_videoAds);
}

void KsxVideoAdController::addAdsToPendingQueue(const KsxVideoAdList& ads)
{
    // Computed over the whole list, not only the ads queued. An empty list counts as all
    // installed, which turns full mode off.
    m_allAdAppsInstalled = std::all_of(m_videoAds.begin(), m_videoAds.end(),
                                       [](const auto& ad) { return ad->isAppInstalled(); });
    m_readyAdsChanged = true;
    // The queue is replaced, not extended: clips of an earlier list still waiting are dropped,
    // while the one being prepared carries on.
    m_pendingAdsQueue.assign(ads.begin(), ads.end());
    checkForPendingAds();
}

bool KsxVideoAdController::isListed(const std::shared_ptr<KsxVideoAd>& ad) const
{
    return std::any_of(m_videoAds.begin(), m_videoAds.end(),
                       [&](const auto& listed) { return listed->adId() == ad->adId(); });
}

void KsxVideoAdController::removeLeftoversOfUnlistedAds()
{
    // Archives and folders are matched to ads by name, which is the ad id: "promo_x.zip" and the
    // folder "promo_x" both belong to ad "promo_x".
    QSet<QString> listed;
    for (const auto& ad : m_videoAds) {
        listed.insert(ad->adId());
    }
    // The ad in preparation is still being written; it is seen to when it ends.
    if (m_pendingAd) {
        listed.insert(m_pendingAd->adId());
    }
    const QDir folder(KsxUtils::cachesPath(QStringLiteral("ksxvad")));
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.isSymLink() && info.suffix() == QLatin1String("zip") &&
            !listed.contains(info.completeBaseName())) {
            QFile::remove(info.filePath());
        }
    }
    // A folder with the download marker but not the ready one was left half way; a ready clip of
    // an earlier list is left alone.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QDir clip(info.filePath());
        if (!info.isSymLink() && !listed.contains(info.fileName()) && clip.exists(QStringLiteral("vad_d")) &&
            !clip.exists(QStringLiteral("vad_e"))) {
            QDir(info.filePath()).removeRecursively();
        }
    }
}

void KsxVideoAdController::checkForPendingAds()
{
    // One clip at a time: while one is pending, or after an extraction ran out of room, the queue
    // waits.
    if (m_pendingAd || m_preparationStopped) {
        return;
    }
    while (!m_pendingAdsQueue.empty()) {
        std::shared_ptr<KsxVideoAd> ad = std::move(m_pendingAdsQueue.front());
        m_pendingAdsQueue.pop_front();
        // Clips already ready, built in or marked extracted on disk by an earlier run are set
        // ready and skipped without any work.
        if (ad->adState() == KsxVideoAd::kStateReady || ad->isBuiltIn() || ad->isExtractedAndReady()) {
            ad->setAdState(KsxVideoAd::kStateReady);
            continue;
        }
        m_pendingAd = ad;
        prepareAd(ad);
        return;
    }
}

void KsxVideoAdController::prepareAd(const std::shared_ptr<KsxVideoAd>& ad)
{
    // If "vad_d" exists but "promo_x.zip" is gone from Caches, both are cleared so that
    // isDownloaded turns false and the download starts over.
    if (ad->isDownloaded() && !QFileInfo(ad->getDownloadPath()).isFile()) {
        // The marker outlived its archive: fetch the archive again.
        ad->clearPreparation();
    }
    // The same method serves both stages: downloadDone calls it again once the marker is written,
    // and it then extracts. The raw clip pointer handed to each worker is what isPending compares
    // a notification's sender with.
    if (ad->isDownloaded()) {
        (new ExtractZip(ad->getDownloadPath(), ad->getExtractPath(), ad.get()))->startExtracting();
    } else {
        (void)QDir().mkpath(QFileInfo(ad->getDownloadPath()).path());
        (new ResumableDownload(ad->getDownloadPath(), ad.get()))->startDownloading(ad->adAssetsUrl());
    }
}

void KsxVideoAdController::prepareNextAd()
{
    // m_pendingAd must be released first, because checkForPendingAds does nothing while a clip is
    // pending.
    m_pendingAd.reset();
    checkForPendingAds();
}

bool KsxVideoAdController::isPending(const platform::Notification& n) const
{
    // A notification from an earlier clip, or one that arrives after preparation has moved on,
    // does not match and is ignored.
    return m_pendingAd && n.sender == m_pendingAd.get();
}

void KsxVideoAdController::downloadDone(const platform::Notification& n)
{
    if (!isPending(n)) {
        return;
    }
    const std::shared_ptr<KsxVideoAd> ad = m_pendingAd;
    // Without the marker prepareAd would download again, so the clip is given up for this pass and
    // the next one is prepared.
    if (!ad->setIsDownloaded()) {
        prepareNextAd();
        return;
    }
    prepareAd(ad);
}

void KsxVideoAdController::downloadFailed(const platform::Notification& n)
{
    if (!isPending(n)) {
        return;
    }
    // Kept to be resumed, unless the list has let the ad go in the meantime.
    if (!isListed(m_pendingAd)) {
        m_pendingAd->clearPreparation();
    }
    // The failed clip is not requeued; it is tried again only when a new list fills the queue.
    prepareNextAd();
}

void KsxVideoAdController::extractionDone(const platform::Notification& n)
{
    if (!isPending(n)) {
        return;
    }
    const std::shared_ptr<KsxVideoAd> ad = m_pendingAd;
    // The short-frame count is read again, now that the extracted folder may hold the clip's
    // short.txt.
    ad->checkForShortFramesCountFile();
    (void)ad->setIsExtractedAndReady();
    ad->setAdState(KsxVideoAd::kStateReady);
    m_readyAdsChanged = true;
    prepareNextAd();
}

void KsxVideoAdController::extractionFailed(const platform::Notification& n)
{
    if (!isPending(n)) {
        return;
    }
    if (n.userInfo.contains(QStringLiteral("stopExtracting"))) {
        // Out of room: nothing more is prepared until the next launch; the archive stays.
        m_preparationStopped = true;
        return;
    }
    // A refused or damaged archive must not stay marked as downloaded, or every later attempt
    // would try to unpack an archive that is gone instead of fetching it again.
    m_pendingAd->clearPreparation();
    prepareNextAd();
}

KsxVideoAdList KsxVideoAdController::getReadyAds()
{
    const bool full = isPlayingFullAds();
    KsxVideoAdList ready;
    for (const auto& ad : m_videoAds) {
        if (ad->adState() != KsxVideoAd::kStateReady) {
            continue;
        }
        // In full mode a clip qualifies when its app is not installed; otherwise only when its app
        // id starts with "ksx". Offline, for example, an uninstalled "ksxchess" clip qualifies and
        // another maker's does not.
        if (full ? !ad->isAppInstalled() : ad->isKestrixApp()) {
            ready.push_back(ad);
        }
    }
    // Reading the list clears the changed flag, so readyAdsChanged reports only changes since the
    // last call.
    m_readyAdsChanged = false;
    return ready;
}
