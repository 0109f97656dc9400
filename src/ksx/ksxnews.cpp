/*
 * Keeps the grid document's news item and its splash picture on disk, decides when the splash may
 * be offered, and shows it as a modal dialog. processNewsData stores a newer item and asks for its
 * picture. The picture's answer stores the picture and, inside the window opened by
 * checkForNewsIfNeeded, tells the delegate the splash is ready. hasPendingNewsToShow loads the
 * stored item once its checks pass, and showPendingNews presents it half a second later. Each
 * dialog button records the answer and reports the close through the caller's callback or the
 * delegate.
 */
#include "ksx/ksxnews.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxfilelib.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxnewsviewcontroller.h"
#include "platform/media/picturedecoder.h"
#include "platform/foundation/atomicfile.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/propertylist.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/device.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

namespace {

const QString kPresent = QStringLiteral("presentNewsDialog");
// A splash picture far larger than any screen is not a picture we show.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// The largest side in pixels that the decoder accepts in getNewsUIImage.
constexpr int kMaxImageSide = 4096;

// Names a language-prefixed file under Documents: with the language "tr", "news.plist" becomes
// "tr.news.plist", so each language keeps its own news.
QString languageFile(const char* name)
{
    return platform::Paths::documentsPath(
        QStringLiteral("%1.%2").arg(KsxLocalizationLib::getUserLanguageSetting(), QLatin1String(name)));
}

// Only a file whose top level is a dictionary gives a value; a missing, unreadable or list-shaped
// file gives nothing.
std::optional<QJsonObject> readDict(const QString& path)
{
    const auto value = platform::PropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return QJsonObject::fromVariantMap(value->toMap());
}

bool writeDict(const QString& path, const QJsonObject& dict)
{
    return platform::PropertyList::writeFile(path, dict.toVariantMap()).has_value();
}

} // namespace

KsxNews::KsxNews()
{
    resetNewsDisplayState();
}

KsxNews::~KsxNews()
{
    // The manager may go after the scheduler and the application (a test's, or one left over):
    // its pending call checks that the manager lives instead of being cancelled here, and a
    // dialog left open goes with the application's windows.
    if (m_dialog && QCoreApplication::instance())
        delete m_dialog.data();
}

KsxNews* KsxNews::sharedNews()
{
    return platform::SharedInstance<KsxNews>::get();
}

bool KsxNews::sharedDebugMode()
{
    const KsxNews* news = sharedNews();
    return news && news->debugMode();
}

QString KsxNews::dataFilePath()
{
    return languageFile("news.plist");
}

QString KsxNews::dataSplashFilePath()
{
    return languageFile("newsSplash.plist");
}

QString KsxNews::dataSplashImagePath()
{
    return platform::Paths::documentsPath(QStringLiteral("newsSplashImage"));
}

QString KsxNews::shownUrlsFilePath()
{
    return platform::Paths::documentsPath(QStringLiteral("newsurl.plist"));
}

std::optional<QJsonObject> KsxNews::getNewsSplashDict()
{
    return readDict(dataSplashFilePath());
}

long long KsxNews::getNewsTimestamp()
{
    const auto stored = readDict(dataFilePath());
    // Gives 0 while the news file is missing or not a dictionary, which makes any item with a
    // positive timestamp count as newer in processNewsData.
    return stored ? KsxNewsItem::newsItemWithDictionary(*stored)->newsTimestamp : 0;
}

void KsxNews::invalidateLastCheckDate()
{
    // The count lives in its own shared record, so it survives a replacement of the news manager.
    ++platform::SharedInstance<CheckDateRecord>::orDefault().invalidations;
    (void)KsxFileLib::setOldFileDate(dataFilePath());
}

int KsxNews::invalidationCount()
{
    return platform::SharedInstance<CheckDateRecord>::orDefault().invalidations;
}

void KsxNews::resetNewsDisplayState()
{
    m_didShowNewsDialog = false;
    // Taken here rather than at each check, so hasPendingNewsToShow judges the grid as it was when
    // the manager was set up or reset.
    m_lastGridFileUpdated = KsxAppsGrid::getGridLastTimeUpdatedStr();
}

void KsxNews::checkForNewsIfNeeded(KsxNewsDelegate* delegate)
{
    if (delegate)
        m_delegate = delegate;
    m_newsCheckStart = platform::Clock::shared().now();
    // A splash stored earlier whose picture never arrived is asked for again.
    if (QFile::exists(dataSplashFilePath()) && !QFile::exists(dataSplashImagePath())) {
        if (const auto dict = getNewsSplashDict())
            getNewsSplashImageFromServer(*KsxNewsItem::newsItemWithDictionary(*dict));
    }
}

void KsxNews::processNewsData(const QJsonValue& news)
{
    if (!news.isObject())
        return;
    const QJsonObject dict = news.toObject();
    const KsxNewsItemPtr item = KsxNewsItem::newsItemWithDictionary(dict);
    if (m_delegate)
        m_delegate->KestrixNewsUpdateWithNewsItem(*item);
    // In debug mode the stored timestamp counts as 0, so every item with a positive timestamp is
    // treated as new.
    const long long stored = m_debugMode ? 0 : getNewsTimestamp();
    if (!(item->newsTimestamp > stored))
        return;
    // The news file first, so the picture's answer can tell that its item is the newest.
    if (!writeDict(dataFilePath(), dict))
        platform::Log::write(platform::Log::Level::Warning,
                             QStringLiteral("news: cannot store the news item"));
    // An item for an installed app replaces the news file but never becomes a splash. Otherwise
    // the old picture is removed before the new one is requested, so the old picture cannot appear
    // with the new item.
    if (!item->isAppWithNewsAppIdInstalled()) {
        (void)writeDict(dataSplashFilePath(), dict);
        QFile::remove(dataSplashImagePath());
        m_splashScreenUpdated = true;
        getNewsSplashImageFromServer(*item);
    }
}

void KsxNews::getNewsSplashImageFromServer(const KsxNewsItem& item)
{
    const QString url = item.getImageUrlForNews();
    if (url.isEmpty()) {
        // Without a picture there is no splash to show, and no request that could bring one.
        QFile::remove(dataSplashFilePath());
        return;
    }
    auto request = KsxAsyncHttpRequest::create(url);
    // The splash waits for it (a few seconds at most after the launch).
    request->setLane(KsxAsyncHttpRequest::Lane::ShownPictures);
    request->setIsContentTypeJSON(false);
    const QJsonObject dict = item.dictionary;
    const qint64 timestamp = item.newsTimestamp;
    std::weak_ptr<const void> alive = m_alive;
    request->setCallback(
        [this, dict, timestamp](KsxAsyncHttpRequest& finished) {
            // Only a successful answer with a body counts; anything else leaves the splash without
            // a picture until checkForNewsIfNeeded asks again.
            if (!finished.isHTTPSuccess() || !finished.receivedData())
                return;
            // A slower answer for an older item must not replace a newer splash.
            if (timestamp != getNewsTimestamp() && !m_debugMode)
                return;
            const QByteArray& body = *finished.receivedData();
            // A body over 8 MiB, or a failed atomic write, is dropped before the splash dictionary
            // is touched.
            if (body.size() > kMaxImageBytes || !platform::writeFileAtomically(dataSplashImagePath(), body))
                return;
            (void)writeDict(dataSplashFilePath(), dict);
            m_splashScreenUpdated = true;
            gotNewSplashScreenData();
        },
        alive);
    (void)request->sendRequest();
}

void KsxNews::gotNewSplashScreenData()
{
    // Sets the number of seconds after checkForNewsIfNeeded within which a picture still counts as
    // ready. With a check at t=100, a picture at t=108 is in time; a picture at t=112 is in time
    // only while waiting longer (30 s). A start time of 0 means no check has run.
    const double window = m_waitLongerAtStartup ? 30 : 10;
    if (!m_didShowNewsDialog && m_newsCheckStart > 0 &&
        platform::Clock::shared().now() - m_newsCheckStart <= window && m_delegate) {
        platform::Trace::event(QStringLiteral("news-ready"), QString());
        m_delegate->KestrixNewsNewSplashScreenReady();
    }
}

bool KsxNews::hasPendingNewsToShow()
{
    // Each check below rules the splash out: already shown, a push or single sign-on start, a grid
    // last-update text of "0", no stored picture or dictionary, a delegate veto, or an installed
    // app.
    if (m_didShowNewsDialog)
        return false;
    if (m_delegate && (m_delegate->didReceivePushNotification() || m_delegate->isSingleSignOnStart()))
        return false;
    if (m_lastGridFileUpdated == QLatin1String("0"))
        return false;
    if (!QFile::exists(dataSplashImagePath()))
        return false;
    const auto dict = getNewsSplashDict();
    if (!dict)
        return false;
    KsxNewsItemPtr item = KsxNewsItem::newsItemWithDictionary(*dict);
    if (m_delegate) {
        const auto allowed = m_delegate->canOpenKsxNewsItem(*item);
        // Only an explicit false vetoes the splash; no opinion lets it through.
        if (allowed && !*allowed)
            return false;
    }
    if (item->isAppWithNewsAppIdInstalled())
        return false;
    m_loadedNewsItem = item;
    return true;
}

QImage KsxNews::getNewsUIImage() const
{
    // The picture is copied to "tmpImg" and read from the copy, with the read capped at 8 MiB and
    // decoding at 4096 pixels a side.
    const QString tmp = platform::Paths::documentsPath(QStringLiteral("tmpImg"));
    QFile::remove(tmp);
    QFile::copy(dataSplashImagePath(), tmp);
    const auto bytes = platform::readRegularFile(tmp, kMaxImageBytes);
    QImage image = bytes ? platform::PictureDecoder::decode(*bytes, kMaxImageSide) : QImage();
    // A retina picture larger than 194 pixels on either side is treated as double density: 388 by
    // 388 pixels shows as 194 by 194, matching the swap in getRetinaImageUrl.
    if (!image.isNull() && KsxAppsGrid::isRetinaDisplay() && (image.width() > 194 || image.height() > 194))
        image.setDevicePixelRatio(2.0);
    return image;
}

bool KsxNews::showPendingNews(platform::ViewController* presenter, std::function<void()> closed)
{
    if (!m_loadedNewsItem)
        return false;
    m_parentView = presenter;
    m_dialogClosed = std::move(closed);
    m_didShowNewsDialog = false;
    m_loadedNewsItem->newsUIImage = getNewsUIImage();
    // A dialog still waiting for its presentation is replaced; one on screen stays its own.
    if (m_dialog && !m_dialog->parentViewController())
        delete m_dialog.data();
    m_dialog = new KsxNewsViewController(m_loadedNewsItem, this);
    m_didShowNewsDialog = true;
    // Cleared for this showing, so rememberNewsShown deletes the splash files unless a newer
    // splash arrives while the dialog is up. The old value is kept for the case where the dialog
    // never appears.
    const bool updatedBefore = std::exchange(m_splashScreenUpdated, false);
    std::weak_ptr<const void> alive = m_alive;
    // Keyed kPresent and bound to this object on the scheduler; the weak pointer tells the call
    // whether the manager still lives.
    platform::Scheduler::shared().after(
        0.5, this,
        [this, alive, updatedBefore] {
            if (alive.expired())
                return;
            // Presents the dialog only while presenter and dialog exist and nothing modal already
            // covers the presenter; the display time starts at presentation.
            if (m_parentView && m_dialog && !m_parentView->modalViewController()) {
                m_parentView->presentModalViewController(m_dialog, true);
                m_dialog->setNewsDisplayTime(platform::Clock::shared().now());
                return;
            }
            // Another screen came up meanwhile: the splash was never seen, so it stays on disk
            // for a later offer and its owner hears that it is not up.
            platform::logInfo(QStringLiteral("news: splash not shown, another screen is up"));
            m_didShowNewsDialog = false;
            // A newer splash recorded in the meantime stays recorded; otherwise the value from
            // before the attempt comes back.
            m_splashScreenUpdated = m_splashScreenUpdated || updatedBefore;
            delete m_dialog.data();
            if (m_loadedNewsItem)
                didCloseDialogForNewsItem(*m_loadedNewsItem);
        },
        kPresent);
    return true;
}

KsxNewsViewController* KsxNews::dialog() const
{
    return m_dialog;
}

void KsxNews::logSelected(const char* selected, const KsxNewsItem& item)
{
    // The selected value joins the button name and the app id, as in "image 123".
    KsxAnalitics::event(
        QStringLiteral("NewsScreen"),
        {{QStringLiteral("selected"), QLatin1String(selected) + QStringLiteral(" %1").arg(item.newsAppId)}});
}

void KsxNews::didClickOnNewsImageButton(const KsxNewsItem& item)
{
    // Each button records the answer before logging it; the image and action buttons also open the
    // link before the dialog closes.
    rememberNewsShown(item);
    logSelected("image", item);
    openNewsUrl(item);
    closeDialog(item);
}

void KsxNews::didClickOnNewsActionButton(const KsxNewsItem& item)
{
    rememberNewsShown(item);
    logSelected("download", item);
    openNewsUrl(item);
    closeDialog(item);
}

void KsxNews::didClickOnNewsCloseButton(const KsxNewsItem& item)
{
    rememberNewsShown(item);
    logSelected("close", item);
    closeDialog(item);
}

const QSet<QString>& KsxNews::shownNewsUrls()
{
    // Loaded from disk at first use only; a missing or non-list file gives an empty set, and
    // non-string entries are skipped.
    if (!m_shownNewsUrls) {
        m_shownNewsUrls.emplace();
        const auto stored = platform::PropertyList::readFile(shownUrlsFilePath());
        if (stored && stored->typeId() == QMetaType::QVariantList) {
            for (const QVariant& url : stored->toList()) {
                if (url.typeId() == QMetaType::QString)
                    m_shownNewsUrls->insert(url.toString());
            }
        }
    }
    return *m_shownNewsUrls;
}

void KsxNews::rememberUrl(const QString& url)
{
    // A null link is never stored, and a link already known leaves the file unwritten; otherwise
    // the whole set is rewritten.
    if (url.isNull())
        return;
    (void)shownNewsUrls();
    if (m_shownNewsUrls->contains(url))
        return;
    m_shownNewsUrls->insert(url);
    QVariantList list;
    for (const QString& shown : std::as_const(*m_shownNewsUrls))
        list.append(shown);
    (void)platform::PropertyList::writeFile(shownUrlsFilePath(), list);
}

void KsxNews::rememberNewsShown(const KsxNewsItem& item)
{
    // When a newer splash arrived while this one was up, its files stay for a later offer;
    // otherwise the answered splash is deleted.
    if (!m_splashScreenUpdated) {
        QFile::remove(dataSplashFilePath());
        QFile::remove(dataSplashImagePath());
    }
    rememberUrl(item.newsActionUrl);
}

void KsxNews::openNewsUrl(const KsxNewsItem& item)
{
    // An item without a link opens nothing; the delegate gets first say, and the proxy helper
    // opens the link only when the delegate declines.
    if (item.newsActionUrl.isNull())
        return;
    if (m_delegate && m_delegate->handleKsxNewsItemAction(item))
        return;
    (void)KsxHttpProxyHelper::openUrl(item.newsActionUrl);
}

void KsxNews::closeDialog(const KsxNewsItem& item)
{
    if (m_dialog) {
        if (m_dialog->parentViewController())
            m_dialog->parentViewController()->dismissModalViewControllerAnimated(true);
        // Deletion is deferred to the event loop, so the dialog still exists for the rest of the
        // current call chain.
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    didCloseDialogForNewsItem(item);
}

void KsxNews::didCloseDialogForNewsItem(const KsxNewsItem&)
{
    // The callback is taken out before it runs, so it runs at most once, and while one is present
    // the delegate does not hear of the close.
    if (auto closed = std::exchange(m_dialogClosed, {}))
        closed();
    else if (m_delegate)
        m_delegate->KestrixNewsDidClose();
}

bool KsxNews::checkIfInAppNewsAlertToShow(std::function<void()> closed)
{
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    const QString text = grid->inAppNewsAlertText();
    const QString url = grid->inAppNewsAlertURL();
    // The promo needs both a text and a link, and is offered only for a link never answered
    // before.
    if (text.isEmpty() || url.isEmpty() || shownNewsUrls().contains(url))
        return false;
    std::weak_ptr<const void> alive = m_alive;
    auto* alert = new platform::AlertView(
        QString(), text, QStringLiteral("NO"), {QStringLiteral("YES")},
        [this, alive, closed](platform::AlertView*, int index) {
            if (alive.expired())
                return;
            // The link is read again from the grid at answer time and is remembered whatever the
            // answer, so this promo is not offered again.
            const QString link = KsxAppsGrid::sharedAppsGrid()->inAppNewsAlertURL();
            rememberUrl(link);
            // Index 1 is taken as the "YES" button.
            if (index == 1) {
                KsxAnalitics::event(
                    QStringLiteral("PromoUrl"),
                    {{QStringLiteral("accepted"), QStringLiteral("yes")}, {QStringLiteral("url"), link}});
                (void)KsxHttpProxyHelper::openUrl(link);
            } else {
                KsxAnalitics::event(
                    QStringLiteral("PromoUrl"),
                    {{QStringLiteral("accepted"), QStringLiteral("no")}, {QStringLiteral("url"), link}});
            }
            if (closed)
                closed();
            else if (m_delegate)
                m_delegate->didCloseNewsAlert();
        });
    alert->setTag(kPromoAlertTag);
    alert->show();
    return true;
}
