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
    s.after(0.01, &other, [&] { order.push_back(98); }, "poll");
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
    runUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, after);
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
