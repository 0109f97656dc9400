#pragma once

#include "ksx/ksxasynchttprequest.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <memory>

// The grid's pictures (icons and the grid-button image), kept in "GridCache" (Documents) under a
// name made from their address. A cached picture is never fetched again.
class KsxAppsGridImageCache
{
  public:
    KsxAppsGridImageCache() = delete;

    // The largest icon or button picture taken in.
    static constexpr qint64 kMaximumImageSize = qint64(1) * 1024 * 1024;

    [[nodiscard]] static QString imageCacheFilePath();
    // Where an address's image is cached; a null string when the address names no file.
    [[nodiscard]] static QString imageCachePathForUrl(const QString& url);
    // The cached image for an address (a null image when it is not cached); without a cached
    // copy and with a callback, downloads it and hands the finished request to the callback.
    [[nodiscard]] static QImage getGridImage(const QString& url, KsxAsyncHttpRequest::Callback callback = {},
                                             std::weak_ptr<const void> guard = {});
    // Stores a successful image download in the cache.
    static void iconLoadCallback(KsxAsyncHttpRequest& request);
};
