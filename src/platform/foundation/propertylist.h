#pragma once

#include "platform/foundation/atomicfile.h"
#include "platform/foundation/result.h"

#include <QString>
#include <QVariant>

namespace platform {

// Property lists as XML plist files, converted to and from QVariant: dictionaries are
// QVariantMap, arrays QVariantList, and strings, booleans, integers, reals, data (QByteArray)
// and dates (QDateTime) map to their Qt types.
//
// Only the XML form is read, as it is the only one the program writes. A file that is not a
// regular file, is larger than maximumFileSize(), holds a NUL byte (raw or as a character
// reference), or nests deeper than the program ever writes is refused before the parser sees it.
class PropertyList
{
  public:
    // The parsed file, or why it could not be read (missing, unreadable, damaged, not a
    // property list).
    [[nodiscard]] static Result<QVariant> readFile(const QString& path);
    [[nodiscard]] static Result<QVariant> fromData(const QByteArray& data);
    [[nodiscard]] static QByteArray toXml(const QVariant& value);
    // Written to a temporary file beside the target, then renamed over it, so a failed write
    // never leaves a half-written file in place of a good one. Readable by the user alone (0600).
    [[nodiscard]] static Result<void> writeFile(const QString& path, const QVariant& value);

    // Nothing the program stores comes near this; a larger file is not one of ours.
    [[nodiscard]] static constexpr qint64 maximumFileSize() { return qint64(16) * 1024 * 1024; }
};

} // namespace platform
