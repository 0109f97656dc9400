/*
 * Wraps one non-blocking inotify descriptor. watch() adds a kernel watch per folder and records it
 * both by watch number and by the name given. changed() drains the queued events, maps each number
 * back to its names and forgets a folder that went away, from both maps together.
 */
#include "platform/foundation/folderwatch.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
} // namespace

// When the descriptor cannot be made it stays negative; every watch() then fails and changed()
// tells nothing.
FolderWatch::FolderWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FolderWatch::watch(const QString& folder)
{
    // A name already watched is not added again, so m_folders never holds the same name twice
    // under one number.
    if (m_watches.contains(folder)) {
        return true;
    }
    if (m_fd < 0) {
        return false;
    }
    const int number =
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kChanges | IN_ONLYDIR);
    if (number < 0) {
        return false;
    }
    // Two names for one folder share the kernel's watch: a change is told under both.
    m_folders.insert(number, folder);
    m_watches.insert(folder, number);
    return true;
}

QSet<QString> FolderWatch::changed()
{
    QSet<QString> folders;
    if (m_fd < 0 || m_watches.isEmpty()) {
        return folders;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            break; // nothing more noted (EAGAIN), or the watch failed: nothing to tell
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // Each event is its fixed header followed by len bytes of name, so the next one starts
            // after both.
            at += ssize_t(sizeof event) + event.len;
            // An overflow event has no watch number to go by, so every watched folder is told.
            if (event.mask & IN_Q_OVERFLOW) {
                for (const QString& folder : std::as_const(m_folders)) {
                    folders.insert(folder);
                }
                continue;
            }
            const QList<QString> names = m_folders.values(event.wd);
            for (const QString& folder : names) {
                folders.insert(folder);
            }
            if (!names.isEmpty() && (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))) {
                // Gone from where it was watched: a folder made there later is another one.
                ::inotify_rm_watch(m_fd, event.wd);
                m_folders.remove(event.wd);
                for (const QString& folder : names) {
                    m_watches.remove(folder);
                }
            }
        }
    }
    return folders;
}

} // namespace platform
