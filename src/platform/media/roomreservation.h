#pragma once

#include <QString>

namespace platform {

// Whether a folder's disk has room for a file about to be written there (a movie, a copy of one),
// found by reserving that room for a moment, so that an export or a save can be refused before it
// starts instead of failing half way.
class RoomReservation
{
  public:
    // An error number that means no more bytes fit: a full disk, the user's quota spent, or a
    // limit on the size of this process's files.
    [[nodiscard]] static bool isOutOfRoom(int error);

    // Whether `bytes` more are refused in `folder` (or, when it is missing, the nearest folder
    // above it) for want of room. The bytes are set aside in a hidden file and let go at once,
    // so quotas and size limits answer as they would for a real file. A folder that takes no file
    // at all (read-only, missing, not a folder) is not "out of room": its fault lies elsewhere.
    [[nodiscard]] static bool lacksRoomFor(const QString& folder, qint64 bytes);
};

} // namespace platform
