/*
 * Builds a news item from a dictionary's string fields and keeps the dictionary itself. The
 * picture address prefers the big image and, on a retina display, swaps "194" for "388" in the
 * last path component.
 */
#include "ksx/ksxnewsitem.h"

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgriditem.h"
#include "ksx/ksxjsonarrayext.h"
#include "ksx/ksxurlutils.h"

#include <QUrl>

std::shared_ptr<KsxNewsItem> KsxNewsItem::newsItemWithDictionary(const QJsonObject& dict)
{
    auto item = std::make_shared<KsxNewsItem>();
    const auto text = [&dict](const char* key) {
        return KsxJSONArrayExt::getStringFromJSONDict(dict, QLatin1String(key));
    };
    item->newsTitle = text("title");
    item->newsDescription = text("description");
    item->newsImageUrl = text("imageUrl");
    item->newsImageBigUrl = text("imageBigUrl");
    item->newsActionUrl = text("url");
    item->newsActionButtonText = text("okButtonText");
    item->newsCloseButtonText = text("closeButtonText");
    item->newsAppId = text("appId");
    // A number in place of the text reads as 0, as the text's value would.
    const QString timestamp = text("timestamp");
    // Text such as " 1700 " reads as 1700; text that is not a whole number reads as 0.
    item->newsTimestamp = timestamp.isNull() ? 0 : timestamp.trimmed().toLongLong();
    item->dictionary = dict;
    return item;
}

QString KsxNewsItem::getImageUrlForNews() const
{
    return getRetinaImageUrl(!newsImageBigUrl.isEmpty() ? newsImageBigUrl : newsImageUrl);
}

QString KsxNewsItem::getRetinaImageUrl(const QString& url)
{
    if (url.isEmpty() || !KsxAppsGrid::isRetinaDisplay())
        return url;
    // With no slash, lastIndexOf gives -1 and the whole address is the last component;
    // "a/icon_194.png" becomes "a/icon_388.png".
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    QString last = url.mid(slash + 1);
    if (!last.contains(QStringLiteral("194")))
        return url;
    last.replace(QStringLiteral("194"), QStringLiteral("388"));
    return KsxURLUtils::replaceLastPathComponentInUrl(url, last);
}

bool KsxNewsItem::isAppWithNewsAppIdInstalled() const
{
    // An app id shorter than two characters counts as not installed.
    if (newsAppId.size() < 2)
        return false;
    return KsxAppsGridItem(newsAppId).isAppInstalled();
}
