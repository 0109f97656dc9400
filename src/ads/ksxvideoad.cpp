/*
 * Holds one promotional clip's addresses, app id and state, and keeps its files on disk. A
 * built-in clip is read from a bundle folder named after its id. A downloaded one goes to a zip
 * named after the id, then to an extract folder of the same name in the Caches folder. Progress is
 * kept as two empty marker files inside that extract folder, so it survives restarts. Marker
 * checks and writes give false while the id is empty. Impressions go out through a set shared by
 * all clips, so each callback address is reported once until forgetReportedImpressions clears the
 * set.
 */
#include "ads/ksxvideoad.h"

#include "engine/soundanimation.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/paths.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const QString kFolder = QStringLiteral("ksxvad/");
const QString kDownloadedMarker = QStringLiteral("vad_d");
const QString kExtractedMarker = QStringLiteral("vad_e");
const QString kShortFile = QStringLiteral("short.txt");

// One set for the whole process, built on the first call; a callback address in it is not reported
// again until forgetReportedImpressions empties it.
QSet<QString>& reportedImpressions()
{
    static QSet<QString> urls = [] {
        QSet<QString> set;
        set.reserve(10);
        return set;
    }();
    return urls;
}

// The leading decimal number of a short text ("12", " 7\n"); 0 when there is none.
int leadingInteger(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    qint64 value = 0;
    // Digits are read after an optional sign up to the first non-digit, so "-3x" gives -3 and
    // "abc" gives 0. The loop stops once the value passes a million, which keeps the result under
    // about ten million and within an int.
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        value = value * 10 + (t[i] - '0');
        if (value > 1000000) {
            break;
        }
    }
    return int(negative ? -value : value);
}

} // namespace

QSize KsxVideoAd::getAdSize()
{
    if (platform::Device::isTablet()) {
        return {404, 228};
    }
    // Retina phones get twice the plain size in each direction; tablets get one size whatever
    // their display.
    return KsxUtils::isRetinaDisplay() ? QSize(334, 188) : QSize(167, 94);
}

QString KsxVideoAd::adIdFromUrl(const QString& url)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString name = QUrl(url).path().section(QLatin1Char('/'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString id = dot >= 0 ? name.left(dot) : name;
    return plain.match(id).hasMatch() ? id : QString();
}

void KsxVideoAd::setIsBuiltIn(bool builtIn)
{
    m_isBuiltIn = builtIn;
    if (builtIn) {
        m_adState = kStateReady;
    }
}

void KsxVideoAd::reportAdImpression()
{
    if (m_adImpressionsCallbackURL.isEmpty() || reportedImpressions().contains(m_adImpressionsCallbackURL)) {
        return;
    }
    // The address is recorded before the send, so a send that fails is not retried in this
    // process.
    reportedImpressions().insert(m_adImpressionsCallbackURL);
    auto request = KsxAsyncHttpRequest::create(m_adImpressionsCallbackURL);
    request->setCallback([](KsxAsyncHttpRequest&) {});
    (void)request->sendRequest();
}

bool KsxVideoAd::openActionUrl() const
{
    return !m_adActionUrl.isEmpty() && KsxHttpProxyHelper::openUrl(m_adActionUrl);
}

void KsxVideoAd::checkIfAppInstalled()
{
    m_isAppInstalled = !m_adAppId.isEmpty() && KsxAppsGridItem(m_adAppId).isAppInstalled();
}

bool KsxVideoAd::isKestrixApp() const
{
    return m_adAppId.startsWith(QLatin1String("ksx"));
}

void KsxVideoAd::checkIfBuiltIn()
{
    // A clip counts as built in only when the bundle holds a folder for its id.
    m_isBuiltIn = !m_adId.isEmpty() && QFileInfo(getBuiltInExtractPath()).isDir();
    if (m_isBuiltIn) {
        m_adState = kStateReady;
    }
}

void KsxVideoAd::checkForShortFramesCountFile()
{
    const QString folder = m_isBuiltIn ? getBuiltInExtractPath() : getExtractPath();
    QFile file(folder + QLatin1Char('/') + kShortFile);
    // Reads at most 64 bytes; a missing or unreadable file gives 0.
    m_adShortFramesCount = file.open(QIODevice::ReadOnly) ? leadingInteger(file.read(64)) : 0;
}

void KsxVideoAd::setAdIdFromUrl()
{
    m_adId = adIdFromUrl(m_adAssetsUrl);
}

QString KsxVideoAd::getDownloadPath() const
{
    // The archive is named after the ad, not after the address, so that it can never be the
    // extract folder itself nor another ad's archive.
    return KsxUtils::cachesPath(kFolder + m_adId + QStringLiteral(".zip"));
}

QString KsxVideoAd::getExtractPath() const
{
    return KsxUtils::cachesPath(kFolder + m_adId);
}

QString KsxVideoAd::getBuiltInExtractPath() const
{
    return platform::Paths::bundlePath(SoundAnimation::getAnimationsFolder() + m_adId);
}

QString KsxVideoAd::markerPath(const QString& name) const
{
    return getExtractPath() + QLatin1Char('/') + name;
}

bool KsxVideoAd::writeMarker(const QString& name)
{
    if (m_adId.isEmpty() || !QDir().mkpath(getExtractPath())) {
        return false;
    }
    QFile file(markerPath(name));
    // The marker is an empty file. Opening it with Truncate creates it, and the QFile closes it
    // when it leaves scope.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool KsxVideoAd::isDownloaded() const
{
    return !m_adId.isEmpty() && QFileInfo(markerPath(kDownloadedMarker)).isFile();
}

bool KsxVideoAd::setIsDownloaded()
{
    return writeMarker(kDownloadedMarker);
}

bool KsxVideoAd::isExtractedAndReady() const
{
    return !m_adId.isEmpty() && QFileInfo(markerPath(kExtractedMarker)).isFile();
}

bool KsxVideoAd::setIsExtractedAndReady()
{
    return writeMarker(kExtractedMarker);
}

void KsxVideoAd::clearPreparation()
{
    // A built-in clip's folder lies in the bundle and is not removed here.
    if (m_adId.isEmpty() || m_isBuiltIn) {
        return;
    }
    QDir(getExtractPath()).removeRecursively();
    QFile::remove(getDownloadPath());
}

void KsxVideoAd::forgetReportedImpressions()
{
    reportedImpressions().clear();
}
