#pragma once

// Programs a test starts (the stand-in server, the stage driver) end with the test: a test
// process that dies, by a crash or a kill, takes them along instead of leaving them running.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace childprocess {

// Asks the kernel to end the child with SIGTERM when the thread that starts it ends. A test
// that died between the start and the request is caught by the parent check.
inline void endWithThisProcess(QProcess& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(1);
        }
    });
}

} // namespace childprocess
