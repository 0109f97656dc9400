/*
 * Reads typed values from parsed JSON and parses text into exactly one JSON value.
 * getArrayFromJSONDictStr chains that parse with the array rule. A wrong-typed string read gives a
 * null QString, and parse failures come back as platform::failure results.
 */
#include "ksx/ksxjsonarrayext.h"

#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonArray> KsxJSONArrayExt::getArrayFromJSONDict(const QJsonObject& dict, const QString& key)
{
    const auto it = dict.constFind(key);
    if (it == dict.constEnd())
        return std::nullopt;
    if (it->isArray())
        return it->toArray();
    // A scalar or object under the key is wrapped, so {"ids": 5} reads as [5] while {"ids": [5,
    // 6]} stays [5, 6].
    return QJsonArray{*it};
}

QString KsxJSONArrayExt::getStringFromJSONDict(const QJsonObject& dict, const QString& key)
{
    const QJsonValue value = dict.value(key);
    return value.isString() ? value.toString() : QString();
}

platform::Result<QJsonValue> KsxJSONArrayExt::getDictionaryFromJSONStr(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("null"))
        return platform::failure(QStringLiteral("no JSON value"));
    // Wrapped in an array so that a bare scalar ("12", "\"x\"") parses like any other value.
    QJsonParseError error{};
    const QByteArray wrapped = "[" + text.toUtf8() + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        return platform::failure(
            QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset - 1));
    // Text holding two values, such as "1,2", parses as the two-element array [1,2] and is refused
    // here.
    if (!doc.isArray() || doc.array().size() != 1)
        return platform::failure(QStringLiteral("not one JSON value"));
    return doc.array().at(0);
}

QJsonArray KsxJSONArrayExt::getArrayFromJSONDictStr(const QString& text, const QString& key)
{
    const auto value = getDictionaryFromJSONStr(text);
    if (!value || !value->isObject())
        return {};
    return getArrayFromJSONDict(value->toObject(), key).value_or(QJsonArray{});
}

QString KsxJSONArrayExt::NSStringAtIndex(const QJsonArray& array, int index)
{
    if (index < 0 || index >= array.size())
        return {};
    const QJsonValue value = array.at(index);
    return value.isString() ? value.toString() : QString();
}
