#pragma once

#include "platform/foundation/result.h"

#include <QString>
#include <QVariantMap>

namespace platform {

// Keyed archives: a root dictionary whose keys name the archived objects, each object itself a
// dictionary of its own keys. Stored as an XML property list, written atomically.
class KeyedArchive
{
  public:
    [[nodiscard]] static Result<void> archive(const QString& path, const QVariantMap& root);
    // The root dictionary, or why there is none: the file is missing, unreadable, damaged or
    // holds something other than a dictionary.
    [[nodiscard]] static Result<QVariantMap> unarchive(const QString& path);
};

} // namespace platform
