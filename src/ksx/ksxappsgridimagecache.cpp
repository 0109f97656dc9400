#include "ksx/ksxappsgridimagecache.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "platform/media/picturedecoder.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/atomicfile.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <utility>

QString KsxAppsGridImageCache::imageCacheFilePath()
{
    return KsxUtils::documentsPath(QStringLiteral("GridCache"));
}

QString KsxAppsGridImageCache::imageCachePathForUrl(const QString& url)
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

namespace {

// The cache paths of the addresses that brought no picture in this session.
QSet<QString>& failures()
{
    static QSet<QString> paths;
    return paths;
}

QImage decode(const QByteArray& bytes)
{
    return platform::PictureDecoder::decode(bytes, KsxAppsGridImageCache::kMaximumImageSide);
}

} // namespace

QImage KsxAppsGridImageCache::getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback,
                                           std::weak_ptr<const void> guard, KsxAsyncHttpRequest::Lane lane)
{
    const QString path = imageCachePathForUrl(url);
    if (path.isNull())
        return {};
    if (const auto cached = platform::readRegularFile(path, kMaximumImageSize)) {
        QImage image = decode(*cached);
        if (!image.isNull())
            return image;
        // Not an image: fetched again below.
    }
    QDir().mkpath(imageCacheFilePath());
    if (callback && !failures().contains(path)) {
        auto request = KsxAsyncHttpRequest::create(url);
        request->setLane(lane);
        request->setMaximumBodySize(kMaximumImageSize);
        request->setCallback(std::move(callback), std::move(guard));
        (void)request->sendRequest();
    }
    return {};
}

bool KsxAppsGridImageCache::iconLoadCallback(KsxAsyncHttpRequest& request)
{
    // No answer, or an error status: the next look at the grid asks again.
    if (request.httpStatus() < 200 || request.httpStatus() >= 300)
        return false;
    const QString path = imageCachePathForUrl(request.urlStr());
    if (path.isNull())
        return false;
    const QByteArray data = request.receivedData().value_or(QByteArray());
    // The server did answer, and what it sent (or began to send) is no picture: an error page
    // stored as an icon would never be fetched again, and one fetched again at every look
    // would never end.
    if (!request.isHTTPSuccess() || decode(data).isNull()) {
        if (!failures().contains(path)) {
            failures().insert(path);
            platform::logWarning(QStringLiteral("The grid picture %1 is not a picture; it is asked for again "
                                                "with the next grid")
                                     .arg(request.urlStr().left(200)));
        }
        return false;
    }
    QDir().mkpath(imageCacheFilePath());
    if (!platform::writeFileAtomically(path, data)) {
        platform::logWarning(QStringLiteral("Could not cache the image %1").arg(request.urlStr()));
        return false;
    }
    return true;
}

bool KsxAppsGridImageCache::hasFailed(const QString& url)
{
    const QString path = imageCachePathForUrl(url);
    return !path.isNull() && failures().contains(path);
}

void KsxAppsGridImageCache::forgetFailures()
{
    failures().clear();
}
