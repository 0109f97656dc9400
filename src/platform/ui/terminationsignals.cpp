/*
 * Routes SIGTERM, SIGINT and SIGHUP to the event loop through a socket pair. The handler writes
 * the signal number as one byte to one end, and a socket notifier on the other end wakes the main
 * thread, which drains the bytes and quits. The pair lives in file-level state, so a second
 * instance finds it taken and stays uninstalled.
 */
#include "platform/ui/terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
int g_fds[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, and write may change it, so it
    // is put back.
    const int saved = errno;
    const char byte = char(signal);
    // Nothing to do if the pipe is full: a quit is already on its way.
    (void)!::write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        return;
    }
    // Both ends are non-blocking: the handler's write never stalls on a full buffer, and the drain
    // loop stops when the pair is empty instead of waiting.
    for (int fd : g_fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume rather than fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Default handling comes back before the sockets close, so a late signal never writes to a
    // closed descriptor.
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    // Resetting the descriptors lets a later instance install again.
    g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::onSignal()
{
    char bytes[16];
    // Reads until read returns 0 or -1 (empty pipe), so several queued signals lead to a single
    // quit.
    while (::read(g_fds[1], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace platform
