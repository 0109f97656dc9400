/*
 * Builds percent-escaped query strings and appends them to addresses, hashes text to hexadecimal,
 * and swaps the last path part of an address.
 */
#include "ksx/ksxurlutils.h"

#include <QCryptographicHash>
#include <QUrl>

QString KsxURLUtils::URL_UTF8EncodedString(const QString& text)
{
    // Qt's unreserved set is exactly letters, digits and "-._~".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString KsxURLUtils::createQueryStringFromDict(const QVariantMap& dict)
{
    QStringList pairs;
    pairs.reserve(dict.size());
    // `QVariantMap` iterates in key order, so {"b": "x y", "a": "1"} gives "a=1&b=x%20y".
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it)
        pairs << URL_UTF8EncodedString(it.key()) + QLatin1Char('=') +
                     URL_UTF8EncodedString(it.value().toString());
    return pairs.join(QLatin1Char('&'));
}

QString KsxURLUtils::urlStringWithParameters(const QString& url, const QVariantMap& params)
{
    const QChar separator = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + separator + createQueryStringFromDict(params);
}

QString KsxURLUtils::sha1StringWithString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString KsxURLUtils::replaceLastPathComponentInUrl(const QString& url, const QString& name)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return url;
    return url.left(slash + 1) + name;
}

QString NSData_KsxHexAdditions::stringWithHexBytes(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex()).toUpper();
}
