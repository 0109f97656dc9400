/*
 * Checks the background task group and thread ownership marker. The task tests show that a group
 * never runs more tasks at once than its threads, that cancel drops queued tasks but lets a
 * running one finish, that a timed wait gives up, and that the program-wide group can be waited
 * on. A gate holds a task inside its body so the test knows it is running. The affinity tests show
 * ownership passing between threads and, in checked builds, a call from the wrong thread ending
 * the program.
 */
#include "platform/foundation/backgroundtasks.h"
#include "platform/foundation/threadaffinity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds tasks at a gate until the test opens it.
class Gate
{
  public:
    // Counts the caller as waiting and wakes waitForWaiting before blocking until open; the count
    // never goes down.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitForWaiting(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= n; });
    }
    // Opening is permanent: any later pass returns at once.
    void open()
    {
        std::scoped_lock lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

TEST(BackgroundTasks, RunsNoMoreTasksAtOnceThanItsThreads)
{
    platform::BackgroundTasks tasks(2);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 12; ++i) {
        tasks.start([&] {
            const int now = ++running;
            int seen = most.load();
            // Raises most to the largest count seen; on failure compare_exchange_weak reloads
            // seen, and the loop ends once seen is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Widens the window in which a third task could overlap, if the limit were not kept.
            std::this_thread::yield();
            --running;
            ++done;
        });
    }
    EXPECT_TRUE(tasks.wait());
    EXPECT_EQ(done.load(), 12);
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(tasks.maxThreads(), 2);
}

TEST(BackgroundTasks, CancelDropsTheTasksNotStartedAndKeepsTheRunningOne)
{
    platform::BackgroundTasks tasks(1);
    Gate gate;
    std::atomic<int> ran{0};
    tasks.start([&] {
        gate.pass();
        ++ran;
    });
    // The first task must hold the only thread before the five are queued, so cancel finds all
    // five unstarted.
    gate.waitForWaiting(1);
    for (int i = 0; i < 5; ++i) {
        tasks.start([&] { ran += 10; });
    }
    tasks.cancel();
    gate.open();
    EXPECT_TRUE(tasks.wait());
    // One, not 51 or more: none of the five +10 tasks ran.
    EXPECT_EQ(ran.load(), 1);
}

TEST(BackgroundTasks, WaitGivesUpAfterItsTimeAndTheOwnerOutlivesNoTask)
{
    Gate gate;
    std::atomic<bool> finished{false};
    {
        platform::BackgroundTasks tasks(1);
        tasks.start([&] {
            gate.pass();
            finished = true;
        });
        gate.waitForWaiting(1);
        // The task is held at the gate, so the 10 ms wait must give up.
        EXPECT_FALSE(tasks.wait(10));
        // Opened before the scope ends so the group's end can finish waiting for the task.
        gate.open();
    }
    // The group's end waited for the task.
    EXPECT_TRUE(finished.load());
}

TEST(BackgroundTasks, TheProgramsTasksCanBeWaitedFor)
{
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) {
        platform::BackgroundTasks::program().start([&] { ++ran; });
    }
    EXPECT_TRUE(platform::BackgroundTasks::program().wait());
    EXPECT_EQ(ran.load(), 4);
}

TEST(ThreadAffinity, BelongsToTheThreadThatMadeItUntilHandedOver)
{
    platform::ThreadAffinity affinity;
    EXPECT_TRUE(affinity.isCurrent());
    bool elsewhere = true;
    bool afterHandOver = false;
    std::thread([&] {
        elsewhere = affinity.isCurrent();
        affinity.bindToCurrentThread();
        afterHandOver = affinity.isCurrent();
    }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(afterHandOver);
    EXPECT_FALSE(affinity.isCurrent());
}

TEST(ThreadAffinityDeathTest, ACallFromAnotherThreadStopsTheProgramWhereChecksAreOn)
{
    if (!platform::ThreadAffinity::kChecked) {
        GTEST_SKIP() << "release build: nothing is checked";
    }
    // Death tests that start threads need this style, which reruns the test binary for each death
    // check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fromWorker = [] { std::thread([] { ONLY_MAIN_THREAD(); }).join(); };
    EXPECT_DEATH(fromWorker(), "may only be called on the main thread");
    platform::ThreadAffinity affinity;
    const auto fromOther = [&] { std::thread([&] { ONLY_THREAD_OF(affinity); }).join(); };
    EXPECT_DEATH(fromOther(), "the thread that owns the object");
    // On the owning thread the same checks pass without stopping the program.
    ONLY_MAIN_THREAD();
    ONLY_THREAD_OF(affinity);
}

} // namespace
