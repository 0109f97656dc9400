#include "platform/social/serviceanswers.h"

#include <QXmlStreamReader>

namespace platform {

namespace {
// Answers larger than this are no entry of ours; the reader stops instead of walking them.
constexpr qsizetype kMaxAnswer = 4 * 1024 * 1024;

bool isMedia(const QXmlStreamReader& xml, QLatin1String name)
{
    // The prefix is what the service writes; the namespace is what it means. Either will do.
    return xml.name() == name && (xml.prefix() == QLatin1String("media") ||
                                  xml.namespaceUri() == QLatin1String("http://search.yahoo.com/mrss/"));
}
} // namespace

ServiceAnswers::EntryLinks ServiceAnswers::entryLinks(const QString& text)
{
    EntryLinks links;
    if (text.size() > kMaxAnswer) {
        return links;
    }
    QXmlStreamReader xml(text);
    bool first = true;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only the entry's own links, not those of elements inside it.
            if (depth == 2 && xml.name() == QLatin1String("link")) {
                const QString href = xml.attributes().value(QLatin1String("href")).toString();
                if (first) {
                    links.firstLink = href;
                    first = false;
                }
                if (links.selfLink.isEmpty() &&
                    xml.attributes().value(QLatin1String("rel")) == QLatin1String("self")) {
                    links.selfLink = href;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    links.readable = !xml.hasError() && !links.selfLink.isEmpty() && !links.firstLink.isEmpty();
    if (!links.readable) {
        links.selfLink.clear();
        links.firstLink.clear();
    }
    return links;
}

ServiceAnswers::MediaAddresses ServiceAnswers::mediaAddresses(const QString& text)
{
    MediaAddresses found;
    if (text.size() > kMaxAnswer) {
        return found;
    }
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && (found.thumbnailUrl.isEmpty() || found.contentUrl.isEmpty())) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString url = xml.attributes().value(QLatin1String("url")).toString();
        if (found.thumbnailUrl.isEmpty() && isMedia(xml, QLatin1String("thumbnail"))) {
            found.thumbnailUrl = url;
        } else if (found.contentUrl.isEmpty() && isMedia(xml, QLatin1String("content"))) {
            found.contentUrl = url;
        }
    }
    // Addresses read before a fault further on in the text stand: they were whole.
    return found;
}

QString ServiceAnswers::errorCode(const QString& text)
{
    if (text.size() > kMaxAnswer) {
        return {};
    }
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("code")) {
            const QString code = xml.readElementText().trimmed();
            return xml.hasError() ? QString() : code;
        }
    }
    return {};
}

} // namespace platform
