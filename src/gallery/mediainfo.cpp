/*
 * Converts video records between server JSON, a QVariantMap archive and display-ready text.
 * fromGridItem and unarchive both pass the shown texts (title, description, author, promotion
 * text) through displayText, while addresses and the video id keep their raw form. Counters are
 * read leniently and never fail, so any item yields a record.
 */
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
    // NaN is the only value unequal to itself. Infinities pass on to the clamp, so "1e12" gives
    // 2147483647, and " 42.9 " gives 42 after the truncating cast.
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
    info->title = displayText(textOf(item, "title"));
    info->description = displayText(textOf(item, "description"));
    info->thumbnailUrl = textOf(item, "thumbnailUrl");
    // The server's videoUrl lands in mediaUrl.
    info->mediaUrl = textOf(item, "videoUrl");
    info->author = displayText(textOf(item, "author"));
    info->videoId = textOf(item, "videoId");
    info->viewCount = counterOf(item, "viewCount");
    info->duration = counterOf(item, "duration");
    info->thumbsUp = counterOf(item, "thumbsUpCount");
    info->thumbsDown = counterOf(item, "thumbsDownCount");
    info->promoText = displayText(textOf(item, "promoText"));
    info->promoUrl = textOf(item, "promoUrl");
    return info;
}

QVariantMap MediaInfo::archive() const
{
    QVariantMap map;
    // A null string is left out, so it comes back null from unarchive; an empty one is kept.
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
    // Counters are always written, zeros included.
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
        // Anything stored under a text key that is not a string reads as a null string; a missing
        // counter reads as 0.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const auto number = [&map](const char* key) { return map.value(QLatin1String(key)).toInt(); };
    info->videoId = text("kvideoId");
    // Texts read back from the file are cleaned again, just as on arrival.
    info->title = displayText(text("ktitle"));
    info->description = displayText(text("kdescription"));
    info->thumbnailUrl = text("kthumbnailUrl");
    info->mediaUrl = text("kmediaUrl");
    info->author = displayText(text("kauthor"));
    info->viewCount = number("kviewCount");
    info->duration = number("kduration");
    info->thumbsUp = number("kthumbsUp");
    info->thumbsDown = number("kthumbsDown");
    info->promoUrl = text("promoUrl");
    info->promoText = displayText(text("promoText"));
    return info;
}

QString MediaInfo::displayText(const QString& text)
{
    // A null text stays null instead of becoming empty.
    if (text.isNull())
        return text;
    QString out;
    out.reserve(text.size());
    // gap marks dropped breaks not yet answered by a blank. One blank goes in only between two
    // non-space characters, so "a\n\nb" gives "a b", "a \nb" keeps its single blank, and a leading
    // or trailing break leaves nothing.
    bool gap = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Embeddings, overrides and isolates let a server turn the rest of the line around
        // (a name that reads as something else); the text keeps its natural direction.
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty() && !out.back().isSpace() && !c.isSpace())
            out += QLatin1Char(' ');
        gap = false;
        out += c;
    }
    return out;
}

bool MediaInfo::isWebAddress(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}
