#include "platform/foundation/backgroundtasks.h"

#include "platform/foundation/mainthread.h"
#include "platform/foundation/racehandover.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace platform {

namespace {

// A task on its way to a thread of the group. It is our own object from the starter's last write
// to the task's first read, so that the race check sees the hand-over through the pool's queue
// (racehandover.h); and the task hands what it did, its captures' ends included, to whoever
// waits for the group, through the pool's own address.
class HandedTask final : public QRunnable
{
  public:
    HandedTask(std::function<void()> task, QThreadPool* pool) : m_task(std::move(task)), m_pool(pool)
    {
        RaceHandover::release(this);
    }
    // Also when the task is dropped unstarted.
    ~HandedTask() override { RaceHandover::acquire(this); }
    HandedTask(const HandedTask&) = delete;
    HandedTask& operator=(const HandedTask&) = delete;

    void run() override
    {
        RaceHandover::acquire(this);
        QThreadPool* const pool = m_pool;
        std::exchange(m_task, {})();
        // The group outlives its tasks: it waits for them when it goes.
        RaceHandover::release(pool);
    }

  private:
    std::function<void()> m_task;
    QThreadPool* m_pool;
};

} // namespace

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
    if (!task) {
        return;
    }
    m_pool->start(new HandedTask(std::move(task), m_pool.get()));
}

void BackgroundTasks::cancel()
{
    m_pool->clear();
}

bool BackgroundTasks::wait(int timeoutMs)
{
    if (!m_pool->waitForDone(timeoutMs)) {
        return false;
    }
    RaceHandover::acquire(m_pool.get());
    return true;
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
