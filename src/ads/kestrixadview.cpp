/*
 * Shows the house banner: for the default provider a bundled picture, otherwise an ad description
 * fetched from the provider's address, then its picture, decoded and drawn. Each path ends in
 * adLoadSuccess or adLoadFailedWithError, which tell the delegate. The start of the latest
 * request, in whole seconds, is also its id, so replies to an older request are dropped. A press
 * opens the ad's link when it is a web address.
 */
#include "ads/kestrixadview.h"

#include "ksx/ksxappsgridinstalls.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxlocalizationlib.h"
#include "platform/media/picturedecoder.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "ksx/ksxuidevicehardware.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/social/servicetransfers.h"
#include "platform/ui/device.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace {

// Put before the device identifier and hashed in cidForDevice, so the sent cid is a digest rather
// than the identifier itself.
const QString kCidSalt = QStringLiteral("Ga%wQ3n#k51!=j9s2204p7");

// The two bundled banners of this device, taken in turn from a random start; the order is kept
// for the life of the process.
class DefaultBannerPicker
{
  public:
    static DefaultBannerPicker& shared()
    {
        static DefaultBannerPicker picker;
        return picker;
    }
    QString next()
    {
        if (m_names.isEmpty()) {
            // Built on first use: a tablet gets 728x90 names, a retina phone 640x100, any other
            // device 320x50.
            const QString size = platform::Device::isTablet()  ? QStringLiteral("728x90")
                                 : KsxUtils::isRetinaDisplay() ? QStringLiteral("640x100")
                                                               : QStringLiteral("320x50");
            m_names = {QStringLiteral("Quibs-revenge2-%1.png").arg(size),
                       QStringLiteral("Quibs-revenge-%1.png").arg(size)};
            m_index = int(platform::Random::shared().next32() % 2);
        }
        const QString name = m_names[m_index];
        // With a random start of 1 the calls give names[1], names[0], names[1], and so on, since
        // the index wraps modulo 2.
        m_index = (m_index + 1) % int(m_names.size());
        return name;
    }

  private:
    QStringList m_names;
    int m_index = 0;
};

int secondsSinceReferenceDate()
{
    // Whole seconds of the clock's reading; these serve both as the time of the last request and
    // as its id.
    return int(std::floor(platform::Clock::shared().now()));
}

// The first entry of the reply's "ad" list, when it is an object with both addresses as text.
std::optional<QJsonObject> firstAd(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        return std::nullopt;
    }
    const QJsonValue ads = doc.object().value(QStringLiteral("ad"));
    QJsonValue first;
    // The reply may carry "ad" as a list, whose first entry is taken (an empty list gives none),
    // or as a single object.
    if (ads.isArray()) {
        first = ads.toArray().isEmpty() ? QJsonValue() : ads.toArray().first();
    } else if (ads.isObject()) {
        first = ads;
    }
    if (!first.isObject()) {
        return std::nullopt;
    }
    const QJsonObject ad = first.toObject();
    if (!ad.value(QStringLiteral("actionURL")).isString() ||
        !ad.value(QStringLiteral("imageURL")).isString()) {
        return std::nullopt;
    }
    return ad;
}

} // namespace

KestrixAdView::KestrixAdView(const AdProvider& provider, int format, KestrixAdViewDelegate* delegate)
    : m_adProvider(provider), m_adFormat(format), m_delegate(delegate)
{
    setObjectName(QStringLiteral("kestrixAdView"));
    setGeometry(getRectForFormat());
    // The first load starts at once; every report reaches the delegate later, through the
    // scheduler or a reply, never before the constructor returns.
    refreshAd();
}

KestrixAdView::~KestrixAdView()
{
    // Any delayed load or report still queued for this view is dropped, so none runs on a deleted
    // object; nothing is done when no scheduler exists.
    if (auto* scheduler = platform::SharedInstance<platform::Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
}

void KestrixAdView::setAdProvider(const AdProvider& provider)
{
    m_adProvider = provider;
    // Counting from 0 lets the next refreshAd ask the server at once; it also makes a reply still
    // in flight for the old provider stale, because its id no longer matches.
    m_adLoadStart = 0;
}

QRect KestrixAdView::getRectForFormat() const
{
    return m_adFormat == kFormatTablet ? QRect(0, 0, 728, 90) : QRect(0, 0, 320, 50);
}

QString KestrixAdView::cidForDevice(const QString& deviceId)
{
    return KsxURLUtils::sha1StringWithString(kCidSalt + deviceId);
}

void KestrixAdView::refreshAd()
{
    // A refresh within the minimum interval of the last request does not ask the server; with a
    // banner already loaded it reports success again after 0.1 s, and without one nothing is
    // reported.
    if (m_adProvider.providerId() == AdProvider::kKsxDefault) {
        platform::Scheduler::shared().after(
            0.1, this, [this] { loadDefaultAdFromDisk(); }, QStringLiteral("loadDefaultAdFromDisk"));
    } else if (secondsSinceReferenceDate() - m_adLoadStart >= kMinimumRequestInterval) {
        getNewAdFromServer();
    } else if (m_isAdLoaded) {
        reportLater(true);
    }
}

QVariantMap KestrixAdView::getParametersForRequest() const
{
    // Sizes are sent in pixels: a 320x50 banner on a retina display asks for w=640 and h=100.
    const int scale = KsxUtils::isRetinaDisplay() ? 2 : 1;
    const QRect rect = getRectForFormat();
    QVariantMap params{{QStringLiteral("w"), QString::number(rect.width() * scale)},
                       {QStringLiteral("h"), QString::number(rect.height() * scale)}};
    // Only the POST provider sends the device, app, platform and language fields.
    if (m_adProvider.providerId() == AdProvider::kKestrixPost) {
        params.insert(QStringLiteral("cid"), cidForDevice(KsxUIDeviceHardware::uniqueIdentifier()));
        params.insert(QStringLiteral("appid"), KsxAppsGridItem::getAppURLScheme());
        params.insert(QStringLiteral("v"), KsxAppsGridItem::getAppVersion());
        params.insert(QStringLiteral("platform"),
                      platform::Device::isTablet() ? QStringLiteral("iPad") : QStringLiteral("iPhone"));
        params.insert(QStringLiteral("lc"), KsxLocalizationLib::getUserLanguageSetting());
    }
    return params;
}

void KestrixAdView::getNewAdFromServer()
{
    const QString base = m_adProvider.providerUrl();
    // An address that already has a query gets the parameters after "&", any other after "?".
    const QString url = base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                        KsxURLUtils::createQueryStringFromDict(getParametersForRequest());
    const bool post = m_adProvider.providerId() == AdProvider::kKestrixPost;
    auto request = KsxAsyncHttpRequest::create(url, post ? QStringLiteral("POST") : QStringLiteral("GET"));
    // Set before sending, so that the reply's id matches only while no newer request has started.
    m_adLoadStart = secondsSinceReferenceDate();
    request->setRequestId(m_adLoadStart);
    request->setTimeoutInterval(10);
    // The banner slot waits on the server: the description and then its picture are one
    // transfer, counted until the last callback has run.
    auto transfer = std::make_shared<platform::ServiceTransfers::Token>();
    request->setCallback([this, transfer](KsxAsyncHttpRequest& r) { gotNewAdFromServer(r); }, this);
    const QString body = post ? KsxAppsGridInstalls::sharedInstalls()->requestBody() : QString();
    if (!request->sendRequestWithBody(body)) {
        // A request that cannot be sent (an address that does not parse) would never answer;
        // the rotation hears of it at once instead of waiting out its time-out.
        platform::logInfo(QStringLiteral("house ad: cannot request %1").arg(url));
        reportLater(false);
    }
}

void KestrixAdView::gotNewAdFromServer(KsxAsyncHttpRequest& request)
{
    // A reply to an older request, or one made before setAdProvider, is ignored.
    if (request.requestId() != m_adLoadStart) {
        return;
    }
    if (!request.isHTTPSuccess()) {
        adLoadFailedWithError(request.getErrorString());
        return;
    }
    const auto ad = firstAd(request.receivedData().value_or(QByteArray()));
    if (!ad) {
        adLoadFailedWithError(QStringLiteral("Malformed JSON received."));
        return;
    }
    m_pendingAd = ad;
    getNewAdImage(ad->value(QStringLiteral("imageURL")).toString(), request.requestId());
}

void KestrixAdView::getNewAdImage(const QString& url, int requestId)
{
    // The same picture already on show needs no download; the answer counts as a fresh load.
    if (m_isAdLoaded && url == m_adImageUrl) {
        m_pendingAd.reset();
        adLoadSuccess();
        return;
    }
    auto request = KsxAsyncHttpRequest::create(url);
    // The banner slot waits for it, within its load time-out.
    request->setLane(KsxAsyncHttpRequest::Lane::ShownPictures);
    request->setIsContentTypeJSON(false);
    request->setRequestId(requestId);
    request->setTimeoutInterval(10);
    auto transfer = std::make_shared<platform::ServiceTransfers::Token>();
    request->setCallback([this, transfer](KsxAsyncHttpRequest& r) { gotNewAdImage(r); }, this);
    if (!request->sendRequest()) {
        adLoadFailedWithError(QStringLiteral("cannot request the picture"));
    }
}

void KestrixAdView::gotNewAdImage(KsxAsyncHttpRequest& request)
{
    // The picture carries its description's request id, so a newer request started meanwhile makes
    // it stale too.
    if (request.requestId() != m_adLoadStart) {
        return;
    }
    if (!request.isHTTPSuccess()) {
        adLoadFailedWithError(request.getErrorString());
        return;
    }
    const QImage image =
        platform::PictureDecoder::decode(request.receivedData().value_or(QByteArray()), kMaximumImageSide);
    if (image.isNull()) {
        adLoadFailedWithError(QStringLiteral("Malformed image data received."));
        return;
    }
    proccessNewAdData(image);
}

void KestrixAdView::proccessNewAdData(const QImage& image)
{
    // The description can be gone when the default banner was loaded after the description came.
    if (!m_pendingAd) {
        adLoadFailedWithError(QStringLiteral("No pending ad?!"));
        return;
    }
    m_adActionUrl = m_pendingAd->value(QStringLiteral("actionURL")).toString();
    m_adImageUrl = m_pendingAd->value(QStringLiteral("imageURL")).toString();
    m_pendingAd.reset();
    display(image);
    // The link and picture address kept here serve the press handler and the same-picture check in
    // getNewAdImage.
    m_isAdLoaded = true;
    adLoadSuccess();
}

void KestrixAdView::display(const QImage& image)
{
    const QRect rect = getRectForFormat();
    QImage shown = image;
    // A picture of twice the banner's size on a retina display is the sharp version of it.
    if (KsxUtils::isRetinaDisplay() && image.size() == rect.size() * 2) {
        shown.setDevicePixelRatio(2.0);
    } else if (image.width() > rect.width() || image.height() > rect.height()) {
        shown =
            image.copy(0, 0, std::min(image.width(), rect.width()), std::min(image.height(), rect.height()));
    }
    setGeometry(rect);
    m_adImage = shown;
    update();
}

void KestrixAdView::loadDefaultAdFromDisk()
{
    // With no link the default banner opens nothing when pressed, and with no picture address the
    // next server ad is always downloaded.
    m_adImageUrl.clear();
    m_adActionUrl.clear();
    m_pendingAd.reset();
    m_defaultImageName = DefaultBannerPicker::shared().next();
    const QImage image(platform::Paths::bundlePath(m_defaultImageName));
    if (image.isNull()) {
        adLoadFailedWithError(QStringLiteral("Default ad image not found."));
        return;
    }
    display(image);
    m_isAdLoaded = true;
    adLoadSuccess();
}

void KestrixAdView::adLoadSuccess()
{
    if (m_delegate) {
        m_delegate->KestrixAdRequestSucceeded(this);
    }
}

void KestrixAdView::adLoadFailedWithError(const QString& reason)
{
    platform::logInfo(QStringLiteral("house ad: %1").arg(reason));
    if (m_delegate) {
        m_delegate->KestrixAdRequestFailed(this);
    }
}

void KestrixAdView::reportLater(bool success)
{
    // A success waits 0.1 s and a failure only for the scheduler's next turn; both go through the
    // scheduler, so the destructor's cancelAll drops them.
    platform::Scheduler::shared().after(
        success ? 0.1 : 0.0, this,
        [this, success] {
            if (success) {
                adLoadSuccess();
            } else {
                adLoadFailedWithError(QStringLiteral("no request was sent"));
            }
        },
        QStringLiteral("report"));
}

void KestrixAdView::paintEvent(QPaintEvent*)
{
    if (m_adImage.isNull()) {
        return;
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_adImage);
}

void KestrixAdView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even when no link opens, so the press does not go on to the parent widget.
    event->accept();
    if (!m_isAdLoaded || m_adActionUrl.isEmpty()) {
        return;
    }
    // The link comes from the server: only web addresses are opened.
    const QString scheme = QUrl(m_adActionUrl).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        platform::logInfo(QStringLiteral("house ad: link not opened: %1").arg(m_adActionUrl));
        return;
    }
    (void)KsxHttpProxyHelper::openUrl(m_adActionUrl);
}
