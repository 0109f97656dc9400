/*
 * Stores the owning QThread pointer atomically and compares it with the caller's, so a rebind on
 * one thread and a check on another do not race.
 */
#include "platform/foundation/threadaffinity.h"

#include "platform/foundation/mainthread.h"

#include <QThread>

#include <cstdlib>

namespace platform {

ThreadAffinity::ThreadAffinity() : m_thread(QThread::currentThread()) {}

bool ThreadAffinity::isCurrent() const
{
    return m_thread.load() == QThread::currentThread();
}

void ThreadAffinity::bindToCurrentThread()
{
    m_thread.store(QThread::currentThread());
}

bool ThreadAffinity::isMainThread()
{
    return MainThread::isCurrent();
}

void ThreadAffinity::fail(const char* function, const char* owner)
{
    qFatal("%s called on thread %p: it may only be called on %s", function,
           static_cast<void*>(QThread::currentThread()), owner);
    // Keeps the [[noreturn]] declaration true should qFatal return.
    std::abort();
}

} // namespace platform
