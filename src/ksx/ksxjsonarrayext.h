#pragma once

#include "platform/foundation/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Typed reads from parsed JSON. Every list-valued key of the server's documents accepts a single
// value in place of a list, and a value of the wrong type reads as absent.
class KsxJSONArrayExt
{
  public:
    // The array under the key; a one-element array for any other value; nothing when the key is
    // absent.
    [[nodiscard]] static std::optional<QJsonArray> getArrayFromJSONDict(const QJsonObject& dict,
                                                                        const QString& key);
    // The string under the key, or a null string when the value is not a JSON string.
    [[nodiscard]] static QString getStringFromJSONDict(const QJsonObject& dict, const QString& key);
    // The parsed value of any type; an error for an empty text, the text "null" or text that does
    // not parse.
    [[nodiscard]] static platform::Result<QJsonValue> getDictionaryFromJSONStr(const QString& text);
    // The array rule applied to parsed text; an empty array for an empty text or "null".
    [[nodiscard]] static QJsonArray getArrayFromJSONDictStr(const QString& text, const QString& key);
    // The element when it is a string, else a null string.
    [[nodiscard]] static QString NSStringAtIndex(const QJsonArray& array, int index);
};
