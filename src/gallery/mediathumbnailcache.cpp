#include "mediathumbnailcache.h"

#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxfilelib.h"
#include "platform/media/picturedecoder.h"
#include "ksx/ksxurlutils.h"
#include "ksx/ksxutils.h"
#include "platform/foundation/atomicfile.h"
#include "platform/foundation/notificationcenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

QImage readCached(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImage image = platform::PictureDecoder::decodeFile(path, MediaThumbnailCache::kMaximumImageSide,
                                                        MediaThumbnailCache::kMaximumImageBytes);
    if (image.isNull()) {
        // Something that is not a picture must not block the fetch that would replace it.
        QFile::remove(path);
    }
    return image;
}

bool store(const QString& path, const QByteArray& body)
{
    return platform::writeFileAtomically(path, body).has_value();
}

} // namespace

QString MediaThumbnailCache::iconStorePath()
{
    return KsxUtils::documentsPath(QStringLiteral("YoutubeThumbPreview"));
}

QString MediaThumbnailCache::getKeyFromUrl(const QString& url)
{
    return KsxURLUtils::sha1StringWithString(url);
}

QString MediaThumbnailCache::getIconStringPath(const QString& key)
{
    return QDir(iconStorePath()).filePath(QFileInfo(key).fileName());
}

QImage MediaThumbnailCache::getImage(const MediaInfo& media, const QObject* guard, Callback callback)
{
    const QString url = media.thumbnailUrl;
    if (url.isEmpty())
        return {};
    const QString path = getIconStringPath(getKeyFromUrl(url));
    QImage cached = readCached(path);
    if (!cached.isNull())
        return cached;
    QDir().mkpath(iconStorePath());
    if (!callback)
        return {};

    auto request = KsxAsyncHttpRequest::create(url);
    // Asked for by a row in sight.
    request->setLane(KsxAsyncHttpRequest::Lane::ShownPictures);
    // A picture, not JSON: strict image hosts refuse a JSON "Accept".
    request->setIsContentTypeJSON(false);
    request->setRequestIdStr(media.videoId);
    const QString videoId = media.videoId;
    // The body is kept and a lost thumbnail announced whoever asked, even when the asking cell
    // has gone meanwhile; only the answer to the cell needs it alive.
    const bool guarded = guard != nullptr;
    QPointer<const QObject> alive(guard);
    auto complete = [url, videoId, path, callback, guarded, alive](KsxAsyncHttpRequest& finished) {
        Result result{url, videoId, {}, finished.httpStatus()};
        if (finished.isHTTPSuccess() && finished.receivedData()) {
            const QByteArray& body = *finished.receivedData();
            result.image = platform::PictureDecoder::decode(body, kMaximumImageSide);
            if (!result.image.isNull())
                store(path, body);
        } else if (finished.httpStatus() == 404) {
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("mediaUnaccesible"), {}, nullptr, {{QStringLiteral("videoId"), videoId}});
        }
        if (!guarded || alive)
            callback(result);
    };
    request->setCallback(complete);
    // A refused request (one identical to it already under way) is answered through that one.
    (void)request->sendRequest();
    return {};
}

bool MediaThumbnailCache::trimIfLargerThan(quint64 limit)
{
    const QString folder = iconStorePath();
    if (KsxFileLib::folderSize(folder) <= limit)
        return false;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return true;
}
