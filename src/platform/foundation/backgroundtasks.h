#pragma once

#include <QThread>

#include <functional>
#include <memory>

class QThreadPool;

namespace platform {

// The program's one way to run work off the main thread: a group of tasks that one owner
// starts, may cancel and waits for. At most `maxThreads` tasks of a group run at once, each on
// a thread of the group's own; the others wait their turn in the order they were started. The
// cap is the group's own, so one owner's work never queues behind another's. Destroying a group
// drops the tasks not started yet and waits for those that run: no task outlives its owner.
//
// A task that runs until told to stop (a decoder taking pictures off a queue) holds its thread
// for as long; such an owner gives its group a thread for each.
//
// Threads: a group is started, cancelled and destroyed by its owner's thread; wait() may be
// called from any thread but one of the group's own.
class BackgroundTasks
{
  public:
    explicit BackgroundTasks(int maxThreads = idealThreadCount(),
                             QThread::Priority priority = QThread::InheritPriority);
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    void start(std::function<void()> task);
    // Drops the tasks that have not started; a task under way ends on its own signal.
    void cancel();
    // Waits until every task started so far has ended; false when `timeoutMs` (-1: no limit)
    // passed first.
    bool wait(int timeoutMs = -1);
    [[nodiscard]] int maxThreads() const;

    // The processor's threads, at least one.
    [[nodiscard]] static int idealThreadCount();

    // Runs `task` on a low-priority thread of its own for an owner that lets itself go once the
    // task is over: `release` runs once, on the main thread, when the task has ended, or at the
    // program's quit when the task ends within `quitWaitMs` after `onQuit` (which may ask it to
    // stop), whichever comes first. A task still running after that wait is left to the
    // process's end, and so is its owner.
    static void startReleasing(std::function<void()> task, std::function<void()> release, int quitWaitMs,
                               std::function<void()> onQuit = {});

    // Work nobody waits for while the program runs (deleting a folder moved aside). The program
    // waits for it when the application object goes and again when the process ends, so no
    // such task is cut off half done.
    [[nodiscard]] static BackgroundTasks& program();

  private:
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace platform
