#pragma once

#include <QString>

#include <functional>

// The room left on the file system that holds a path, and the part of it the TV's clips leave
// alone: downloads and extractions never take the disk below kReserve, so that the program can
// still save its settings and the user's work.
class DiskRoom
{
  public:
    static constexpr qint64 kReserve = 16ll * 1024 * 1024;

    // Bytes free on the file system that holds a path; below 0 when unknown.
    using Probe = std::function<qint64(const QString& path)>;

    // Thread-safe; cheap enough to ask at every chunk written.
    [[nodiscard]] static qint64 freeFor(const QString& path);
    // Whether `bytes` more can be written beside `path` without going below the reserve; true
    // when the room is unknown.
    [[nodiscard]] static bool takes(const QString& path, qint64 bytes);

    // Replaces the reading (an empty function restores the real one).
    static void setProbe(Probe probe);
};
