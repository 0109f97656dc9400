#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// Property lists as XML plist files, converted to and from QVariant: dictionaries are
// QVariantMap, arrays QVariantList, and strings, booleans, integers, reals, data (QByteArray)
// and dates (QDateTime) map to their Qt types.
class PropertyList
{
  public:
    // The parsed file, or nothing when it is missing, unreadable or not a property list.
    [[nodiscard]] static std::optional<QVariant> readFile(const QString& path);
    [[nodiscard]] static std::optional<QVariant> fromData(const QByteArray& data);
    [[nodiscard]] static QByteArray toXml(const QVariant& value);
    // Written to a temporary file beside the target, then renamed over it, so a failed write
    // never leaves a half-written file in place of a good one.
    [[nodiscard]] static bool writeFile(const QString& path, const QVariant& value);
};

// Replaces a file's contents in one step (temporary file, then rename).
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& data);

} // namespace platform
