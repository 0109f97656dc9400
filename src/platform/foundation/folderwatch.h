#pragma once

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>

namespace platform {

// Tells which watched folders saw a change to a file in them (created, written, renamed,
// removed, its mode or times changed) or to the folder itself, cheaply enough to ask before
// every use of something read from them: the kernel notes each change as it happens, so a
// change made before asking is always told, and asking reads those notes without waiting and
// without looking up any path. Not thread-safe: one thread uses it.
class FolderWatch
{
  public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches `folder` from now on; false when it cannot (no such folder, or the system gives
    // no more watches), and then nothing is told of it.
    bool watch(const QString& folder);
    [[nodiscard]] bool isWatched(const QString& folder) const { return m_watches.contains(folder); }
    // The watched folders that changed since the last call, as they were given to watch(); all
    // of them when the kernel dropped notes. A folder removed or moved away is told once and
    // not watched any more.
    [[nodiscard]] QSet<QString> changed();

  private:
    int m_fd = -1;
    QMultiHash<int, QString> m_folders; // by the kernel's watch number: one folder may have two names
    QHash<QString, int> m_watches;
};

} // namespace platform
