#pragma once

#include <QString>

namespace platform {

// What the video service's XML answers carry, read with an XML reader: nothing here trusts the
// answer to be well formed, complete or short.
class ServiceAnswers
{
  public:
    struct EntryLinks
    {
        bool readable = false;
        QString selfLink;
        QString firstLink;
    };
    struct MediaAddresses
    {
        QString thumbnailUrl;
        QString contentUrl;
    };

    // The uploaded entry's own address (the link whose rel is "self") and its first link's
    // address. Not readable when the XML is malformed or either link is missing.
    [[nodiscard]] static EntryLinks entryLinks(const QString& xml);
    // The url of the entry's first media thumbnail and first media content; empty for what the
    // text does not hold in readable form.
    [[nodiscard]] static MediaAddresses mediaAddresses(const QString& xml);
    // The first error code of the service's error document, empty when there is none.
    [[nodiscard]] static QString errorCode(const QString& xml);
};

} // namespace platform
