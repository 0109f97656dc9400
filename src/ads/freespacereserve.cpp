/*
 * Reports the room left on a path's file system and whether a write of a given size keeps the
 * reserve; a probe set through setProbe, guarded by one mutex so any thread may ask or swap it,
 * replaces the statvfs reading.
 */
#include "ads/freespacereserve.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <mutex>

namespace {

std::mutex& probeMutex()
{
    static std::mutex m;
    return m;
}
FreeSpaceReserve::Probe& probe()
{
    static FreeSpaceReserve::Probe p;
    return p;
}

} // namespace

qint64 FreeSpaceReserve::freeFor(const QString& path)
{
    {
        std::scoped_lock lock(probeMutex());
        if (probe()) {
            return probe()(path);
        }
    }
    // Asked at every chunk, so the cheap call rather than a look through the mount table.
    struct statvfs fs
    {
    };
    // The containing folder is asked, so the path itself need not exist yet.
    if (statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0) {
        return -1;
    }
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

bool FreeSpaceReserve::takes(const QString& path, qint64 bytes)
{
    const qint64 free = freeFor(path);
    // 20 MiB free and 3 MiB asked leaves 17 MiB, above the 16 MiB reserve, so true.
    return free < 0 || free - bytes >= kReserve;
}

void FreeSpaceReserve::setProbe(Probe probeFunction)
{
    std::scoped_lock lock(probeMutex());
    probe() = std::move(probeFunction);
}
