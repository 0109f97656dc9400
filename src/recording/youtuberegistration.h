#pragma once

#include <QString>

// The registration of a finished upload with the maker's API host: a signed POST whose body is
// the uploaded entry. Its answer is only logged.
class YouTubeRegistration
{
  public:
    // What the signature covers, in its order.
    struct Fields
    {
        QString family; // "iPad" or "iPhone"
        QString appname;
        QString videoUrl;
        QString did;
        QString lc;
        QString v;
        QString model;
        QString addOns;
    };

    static constexpr const char* kSalt = "3q8zkw5m2x4";

    // The fields for an uploaded video's watch page, from the device and the shared grid.
    [[nodiscard]] static Fields fieldsFor(const QString& videoUrl);
    // Lower-case hexadecimal SHA-1 of the fields and the salt, joined without separators.
    [[nodiscard]] static QString signature(const Fields& fields);
    // The registration's address on the primary host, query included. "appname" is signed but
    // not sent; "newsVideo" is sent only when not null.
    [[nodiscard]] static QString address(const Fields& fields, const QString& newsVideo);
    // Sends it; the answer goes to the log.
    static void send(const QString& videoUrl, const QString& newsVideo, const QString& entryXml);
};
