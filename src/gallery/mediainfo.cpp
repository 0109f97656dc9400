#include "mediainfo.h"

#include <QJsonValue>
#include <QUrl>

#include <limits>

namespace {

// Text fields are shown as text: a number or another JSON type in their place reads as empty.
QString textOf(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A JSON number or a numeric string, clamped to the counters' 32-bit range; anything else is 0.
qint32 counterOf(const QJsonObject& item, const char* key)
{
    const QJsonValue value = item.value(QLatin1String(key));
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    }
    if (!(number == number))
        return 0;
    constexpr double low = std::numeric_limits<qint32>::min();
    constexpr double high = std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::clamp(number, low, high));
}

} // namespace

std::shared_ptr<MediaInfo> MediaInfo::fromGridItem(const QJsonObject& item)
{
    auto info = std::make_shared<MediaInfo>();
    info->title = textOf(item, "title");
    info->description = textOf(item, "description");
    info->thumbnailUrl = textOf(item, "thumbnailUrl");
    info->mediaUrl = textOf(item, "videoUrl");
    info->author = textOf(item, "author");
    info->videoId = textOf(item, "videoId");
    info->viewCount = counterOf(item, "viewCount");
    info->duration = counterOf(item, "duration");
    info->thumbsUp = counterOf(item, "thumbsUpCount");
    info->thumbsDown = counterOf(item, "thumbsDownCount");
    info->promoText = textOf(item, "promoText");
    info->promoUrl = textOf(item, "promoUrl");
    return info;
}

QVariantMap MediaInfo::archive() const
{
    QVariantMap map;
    const auto putText = [&map](const char* key, const QString& value) {
        if (!value.isNull())
            map.insert(QLatin1String(key), value);
    };
    putText("kvideoId", videoId);
    putText("ktitle", title);
    putText("kdescription", description);
    putText("kthumbnailUrl", thumbnailUrl);
    putText("kmediaUrl", mediaUrl);
    putText("kauthor", author);
    map.insert(QStringLiteral("kviewCount"), viewCount);
    map.insert(QStringLiteral("kduration"), duration);
    map.insert(QStringLiteral("kthumbsUp"), thumbsUp);
    map.insert(QStringLiteral("kthumbsDown"), thumbsDown);
    putText("promoUrl", promoUrl);
    putText("promoText", promoText);
    return map;
}

std::shared_ptr<MediaInfo> MediaInfo::unarchive(const QVariantMap& map)
{
    auto info = std::make_shared<MediaInfo>();
    const auto text = [&map](const char* key) {
        const QVariant value = map.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const auto number = [&map](const char* key) { return map.value(QLatin1String(key)).toInt(); };
    info->videoId = text("kvideoId");
    info->title = text("ktitle");
    info->description = text("kdescription");
    info->thumbnailUrl = text("kthumbnailUrl");
    info->mediaUrl = text("kmediaUrl");
    info->author = text("kauthor");
    info->viewCount = number("kviewCount");
    info->duration = number("kduration");
    info->thumbsUp = number("kthumbsUp");
    info->thumbsDown = number("kthumbsDown");
    info->promoUrl = text("promoUrl");
    info->promoText = text("promoText");
    return info;
}

bool MediaInfo::isWebAddress(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}
