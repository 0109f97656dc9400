#pragma once

#include "mediainfo.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

// The gallery's thumbnails, fetched once and kept as files in "YoutubeThumbPreview" (Documents),
// one per thumbnail address. Files are named by a hash of the address as the record gives it, so
// that names never collide, stay short, and are found again while the fallback host is active.
// Only bodies that decode as images are kept. A thumbnail the server no longer has (404)
// announces "mediaUnaccesible" with the video's id, so the gallery drops the video.
class MediaThumbnailCache
{
  public:
    struct Result
    {
        QString thumbnailUrl; // the record's address, whatever host answered
        QString videoId;
        QImage image; // null when the fetch failed
        int httpStatus = 0;
    };
    using Callback = std::function<void(const Result& result)>;
    // A thumbnail claiming more pixels on a side is no thumbnail: it is refused before decoding.
    static constexpr int kMaximumImageSide = 2048;
    static constexpr qint64 kMaximumImageBytes = qint64(4) << 20;

    [[nodiscard]] static QString iconStorePath();
    [[nodiscard]] static QString getKeyFromUrl(const QString& url);
    [[nodiscard]] static QString getIconStringPath(const QString& key);

    // The cached image, or a null image. Without a cached image and with a callback, a download
    // starts and the callback runs when it ends (only while `guard` lives).
    static QImage getImage(const MediaInfo& media, const QObject* guard = nullptr, Callback callback = {});

    // Empties the folder when it holds more than `limit` bytes.
    static bool trimIfLargerThan(quint64 limit);
};
