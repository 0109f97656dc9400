#pragma once

#include "ksx/ksxasynchttprequest.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <memory>

// The grid's pictures (icons and the grid-button image), kept in "GridCache" (Documents) under a
// name made from their address. A cached picture is never fetched again.
//
// An address whose server answered with something that is not a picture we can show is a failed
// picture for the rest of the session: it is not asked for again (the placeholder stays) until
// the next grid answer, which may name another picture or find the server mended. Otherwise every
// look at the grid, and every notice that a picture has come, would fetch it once more.
class KsxAppsGridImageCache
{
  public:
    KsxAppsGridImageCache() = delete;

    // The largest icon or button picture taken in, in bytes and in pixels on a side.
    static constexpr qint64 kMaximumImageSize = qint64(1) * 1024 * 1024;
    static constexpr int kMaximumImageSide = 1024;

    [[nodiscard]] static QString imageCacheFilePath();
    // Where an address's image is cached; a null string when the address names no file.
    [[nodiscard]] static QString imageCachePathForUrl(const QString& url);
    // The cached image for an address (a null image when it is not cached); without a cached
    // copy and with a callback, downloads it and hands the finished request to the callback,
    // unless the address failed earlier in the session. The lane says whether a screen on show
    // waits for the picture or it is fetched ahead.
    [[nodiscard]] static QImage
    getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback = {},
                 std::weak_ptr<const void> guard = {},
                 KsxAsyncHttpRequest::Lane lane = KsxAsyncHttpRequest::Lane::Pictures);
    // Stores a successful image download in the cache; true when a picture was stored. An
    // answer that is no picture marks its address as failed.
    static bool iconLoadCallback(KsxAsyncHttpRequest& request);

    // Whether the address brought no picture earlier in this session.
    [[nodiscard]] static bool hasFailed(const QString& url);
    // Lets every failed address be asked for again (at each new grid answer).
    static void forgetFailures();
};
