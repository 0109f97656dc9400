#include "ksx/ksxappsgridimagecache.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/atomicfile.h"
#include "platform/foundation/filereader.h"
#include "platform/foundation/log.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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

QImage KsxAppsGridImageCache::getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback,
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

void KsxAppsGridImageCache::iconLoadCallback(KsxAsyncHttpRequest& request)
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
