#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// One video the maker's server offers to the gallery. Records are shared between the lists, the
// personal list and the cells; two records are the same video when their videoId is equal.
class MediaInfo
{
  public:
    QString title;
    QString description;
    QString thumbnailUrl;
    QString mediaUrl;
    QString author;
    QString videoId;
    qint32 viewCount = 0;
    qint32 duration = 0;
    qint32 thumbsUp = 0;
    qint32 thumbsDown = 0;
    QString promoText;
    QString promoUrl;

    // A record from a grid item; counters may be numbers or numeric strings.
    [[nodiscard]] static std::shared_ptr<MediaInfo> fromGridItem(const QJsonObject& item);

    // The archived form inside the personal list's file, and back; a missing key leaves its
    // field empty or zero.
    [[nodiscard]] QVariantMap archive() const;
    [[nodiscard]] static std::shared_ptr<MediaInfo> unarchive(const QVariantMap& map);

    // A server's text as it may be drawn: control characters and line breaks become one blank,
    // and direction overrides, embeddings and isolates are dropped.
    [[nodiscard]] static QString displayText(const QString& text);

    // Whether the promotion link and the video address may be opened or played: only web
    // addresses, never local files or other schemes a server could smuggle in.
    [[nodiscard]] static bool isWebAddress(const QString& url);
};

using MediaInfoPtr = std::shared_ptr<MediaInfo>;
using MediaInfoList = QList<MediaInfoPtr>;
