#pragma once

#include <QString>

#include <functional>

// The free space the TV's clips leave alone in Caches: their downloads and extractions ask it
// before they write and never take the disk below kReserve, so that the program can still save
// its settings and the user's work.
class FreeSpaceReserve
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
