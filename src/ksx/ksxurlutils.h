#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Query strings, percent-escaping and digests for the addresses the library builds.
class KsxURLUtils
{
  public:
    // Escapes everything except letters, digits and "-._~" as UTF-8 percent sequences.
    [[nodiscard]] static QString URL_UTF8EncodedString(const QString& text);
    // key=value pairs, both escaped, joined with "&" (in the map's key order).
    [[nodiscard]] static QString createQueryStringFromDict(const QVariantMap& dict);
    // Appends the query after "?", or after "&" when the address already has a query.
    [[nodiscard]] static QString urlStringWithParameters(const QString& url, const QVariantMap& params);
    // The SHA-1 of the UTF-8 bytes as 40 lower-case hexadecimal digits.
    [[nodiscard]] static QString sha1StringWithString(const QString& text);
    // The address up to and including its last "/", then `name`; unchanged without a "/".
    [[nodiscard]] static QString replaceLastPathComponentInUrl(const QString& url, const QString& name);
};

// Hexadecimal text of bytes, as device tokens are sent.
class NSData_KsxHexAdditions
{
  public:
    // Two upper-case digits per byte, no separators.
    [[nodiscard]] static QString stringWithHexBytes(const QByteArray& data);
};
