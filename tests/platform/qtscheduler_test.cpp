#include "platform/foundation/qtscheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using platform::QtScheduler;

namespace {
// Runs the event loop until `done` holds or `limitMs` have passed.
void runUntil(const std::function<bool()>& done, int limitMs = 1000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
} // namespace

// The program's scheduler on the real event loop: the same contract the virtual one keeps in
// the other tests, with short delays.
TEST(QtScheduler, DelayedCallsRepeatingTimersAndCancellation)
{
    QtScheduler s;
    int target = 0;
    int other = 0;
    std::vector<int> order;
    s.after(0.02, &target, [&] { order.push_back(2); });
    s.after(0.0, &target, [&] { order.push_back(1); });
    const auto cancelled = s.after(0.01, &target, [&] { order.push_back(99); });
    s.after(
        0.01, &other, [&] { order.push_back(98); }, "poll");
    s.cancel(cancelled);
    s.cancel(&other, "poll");
    int ticks = 0;
    const auto timer = s.every(0.005, &target, [&] { ++ticks; });
    runUntil([&] { return order.size() >= 2 && ticks >= 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(s.isPending(timer));
    s.cancelAll(&target);
    EXPECT_EQ(s.pendingCount(&target), 0);
    const int after = ticks;
    // A timer of the same period ticks on meanwhile: the cancelled one would have ticked too.
    int probeTarget = 0;
    int probeTicks = 0;
    s.every(0.005, &probeTarget, [&] { ++probeTicks; });
    runUntil([&] { return probeTicks >= 3; });
    EXPECT_GE(probeTicks, 3);
    EXPECT_EQ(ticks, after);
    s.cancelAll(&probeTarget);
}

TEST(QtScheduler, ACallMayScheduleItselfAgainAndCancelItsTimer)
{
    QtScheduler s;
    int target = 0;
    int runs = 0;
    std::function<void()> again = [&] {
        if (++runs < 3) {
            s.after(0.001, &target, again, "again");
        }
    };
    s.after(0.001, &target, again, "again");
    platform::TimerId id = 0;
    int ticks = 0;
    id = s.every(0.002, &target, [&] {
        if (++ticks == 2) {
            s.cancel(id);
        }
    });
    runUntil([&] { return runs >= 3 && ticks >= 2; });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(s.hasPending(&target, "again"));
}

// Calls every tenth of a second (the stage's frames, the listening poll) may be moved by a
// few milliseconds so that they come together; shorter ones and longer delays (a listening
// rule's seconds, the recording's limit) keep their exact time.
TEST(QtScheduler, OnlyTenthOfASecondTimersMayComeTogether)
{
    struct Case
    {
        double delay;
        bool repeating;
        Qt::TimerType type;
    };
    const Case cases[] = {
        {0.1, true, Qt::CoarseTimer},   {0.1, false, Qt::CoarseTimer},  {0.046, true, Qt::PreciseTimer},
        {0.3, false, Qt::PreciseTimer}, {2.0, false, Qt::PreciseTimer}, {45.0, false, Qt::PreciseTimer},
    };
    for (const Case& c : cases) {
        QtScheduler s;
        int target = 0;
        if (c.repeating) {
            s.every(c.delay, &target, [] {});
        } else {
            s.after(c.delay, &target, [] {});
        }
        const QList<QTimer*> timers = s.findChildren<QTimer*>();
        ASSERT_EQ(timers.size(), 1);
        EXPECT_EQ(timers.front()->timerType(), c.type) << c.delay << (c.repeating ? " repeating" : " once");
    }
}
