#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// A mail file read back the way a mail program reads it: the top headers, then each part of
// the multipart body with its own headers and its decoded content. Enough of the format for
// tests to check what the program wrote.
struct MailPart
{
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray content;                   // after its transfer encoding
};

struct MailFile
{
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as written
    QList<MailPart> parts;
    bool ok = false;

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] int headerCount(const QByteArray& name) const;
    // A header value with RFC 2047 encoded words decoded.
    [[nodiscard]] QString decodedHeader(const QByteArray& name) const;

    [[nodiscard]] static MailFile parse(const QByteArray& data);
    [[nodiscard]] static MailFile read(const QString& path);
    // The value of a parameter (`name="..."`) in a header value.
    [[nodiscard]] static QByteArray parameter(const QByteArray& value, const QByteArray& name);
    [[nodiscard]] static QString decodeWords(const QByteArray& value);
};
