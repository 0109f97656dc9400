#include "platform/foundation/backgroundtasks.h"

#include "platform/foundation/mainthread.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace platform {

BackgroundTasks::BackgroundTasks(int maxThreads, QThread::Priority priority)
    : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(std::max(1, maxThreads));
    m_pool->setThreadPriority(priority);
}

BackgroundTasks::~BackgroundTasks()
{
    cancel();
    wait();
}

void BackgroundTasks::start(std::function<void()> task)
{
    m_pool->start(std::move(task));
}

void BackgroundTasks::cancel()
{
    m_pool->clear();
}

bool BackgroundTasks::wait(int timeoutMs)
{
    return m_pool->waitForDone(timeoutMs);
}

int BackgroundTasks::maxThreads() const
{
    return m_pool->maxThreadCount();
}

int BackgroundTasks::idealThreadCount()
{
    return std::max(1, QThread::idealThreadCount());
}

namespace {

void waitForProgramTasks()
{
    (void)BackgroundTasks::program().wait();
}

} // namespace

BackgroundTasks& BackgroundTasks::program()
{
    // Never destroyed: the process may end while a task still runs, and is then held until it
    // is done by the routines below, which need the group to be there.
    static BackgroundTasks* const tasks = [] {
        auto* made = new BackgroundTasks;
        // Its work comes seldom: a thread left waiting for more would keep the memory it took,
        // which the program's other threads cannot use, as a thread that ends gives it back.
        made->m_pool->setExpiryTimeout(0);
        qAddPostRoutine(waitForProgramTasks);
        std::atexit(waitForProgramTasks);
        return made;
    }();
    return *tasks;
}

void BackgroundTasks::startReleasing(std::function<void()> task, std::function<void()> release,
                                     int quitWaitMs, std::function<void()> onQuit)
{
    auto* work = new BackgroundTasks(1, QThread::LowPriority);
    // Once the owner is gone the quit must not reach it.
    struct Ending
    {
        bool gone = false;
        QMetaObject::Connection atQuit;
    };
    auto ending = std::make_shared<Ending>();
    const auto letGo = [work, ending, release = std::move(release)] {
        if (std::exchange(ending->gone, true)) {
            return;
        }
        QObject::disconnect(ending->atQuit);
        delete work;
        release();
    };
    if (QCoreApplication::instance()) {
        ending->atQuit = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                          QCoreApplication::instance(),
                                          [work, letGo, quitWaitMs, onQuit = std::move(onQuit)] {
                                              if (onQuit) {
                                                  onQuit();
                                              }
                                              if (work->wait(quitWaitMs)) {
                                                  letGo();
                                              }
                                          });
    }
    work->start([task = std::move(task), letGo] {
        task();
        if (QCoreApplication::instance()) {
            MainThread::post(letGo);
        }
    });
}

} // namespace platform
