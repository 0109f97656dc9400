#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace platform {

// Keyed archives: a root dictionary whose keys name the archived objects, each object itself a
// dictionary of its own keys. Stored as an XML property list, written atomically.
class KeyedArchive
{
  public:
    [[nodiscard]] static bool archive(const QString& path, const QVariantMap& root);
    // The root dictionary, or nothing when the file is missing, unreadable, corrupt or holds
    // something other than a dictionary.
    [[nodiscard]] static std::optional<QVariantMap> unarchive(const QString& path);
};

} // namespace platform
