#pragma once

// Waits for a copy of the program to hold its home: the lock file it writes names its process.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>

namespace homelock {

// Until the copy holds `home`, at most 30 s; false when it ended or never took it.
inline bool holdsHome(QProcess& p, const QString& home)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        QFile lock(home + "/Preferences/instance.lock");
        if (lock.open(QIODevice::ReadOnly) &&
            lock.readLine().trimmed() == QByteArray::number(p.processId())) {
            return true;
        }
        p.waitForFinished(100);
    }
    return false;
}

} // namespace homelock
