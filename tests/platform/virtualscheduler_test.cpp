/*
 * Exercises VirtualScheduler driven by a VirtualClock. Calls are queued with after or every
 * against a target pointer and an optional name, and advance moves the clock forward, running each
 * due call with the clock set to that call's due time. The tests check four things: calls due at
 * the same time run in the order they were added; calls can be cancelled by id, target or name;
 * repeating timers keep firing; and calls can schedule or cancel other calls while advance is
 * running.
 */
#include "platform/foundation/virtualscheduler.h"

#include <gtest/gtest.h>

#include <vector>

using platform::VirtualClock;
using platform::VirtualScheduler;

TEST(VirtualScheduler, RunsDueCallsInTimeOrderWithTheClockAtEachDueTime)
{
    VirtualClock clock(100.0);
    VirtualScheduler s(clock);
    std::vector<std::pair<int, double>> ran;
    int target = 0;
    // These are three calls due at 100.3, 100.1 and 100.1. The two at 100.1 must run in the order
    // they were added, and advancing 0.2 to 100.2 leaves the 100.3 call waiting.
    s.after(0.3, &target, [&] { ran.push_back({3, clock.now()}); });
    s.after(0.1, &target, [&] { ran.push_back({1, clock.now()}); });
    s.after(0.1, &target, [&] { ran.push_back({2, clock.now()}); });
    s.advance(0.2);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_EQ(ran[1].first, 2);
    EXPECT_DOUBLE_EQ(ran[0].second, 100.1);
    EXPECT_DOUBLE_EQ(clock.now(), 100.2);
    s.advance(1.0);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_DOUBLE_EQ(ran[2].second, 100.3);
}

TEST(VirtualScheduler, CancelByTargetAndByName)
{
    VirtualClock clock;
    VirtualScheduler s(clock);
    int a = 0;
    int b = 0;
    int count = 0;
    s.after(
        0.1, &a, [&] { ++count; }, "loop");
    s.after(
        0.1, &a, [&] { ++count; }, "poll");
    s.every(0.1, &a, [&] { ++count; });
    s.after(0.1, &b, [&] { count += 100; });
    // Target a holds three entries: two named one-shots and one unnamed repeating timer. The entry
    // for b is not counted here.
    EXPECT_EQ(s.pendingCount(&a), 3);
    s.cancel(&a, "loop");
    EXPECT_FALSE(s.hasPending(&a, "loop"));
    EXPECT_TRUE(s.hasPending(&a, "poll"));
    // After cancelAll on a, only b's call remains. One second of advancing therefore adds exactly
    // 100, with nothing from a's repeating timer.
    s.cancelAll(&a);
    s.advance(1.0);
    EXPECT_EQ(count, 100);
}

TEST(VirtualScheduler, RepeatingTimerAndCallsThatScheduleCalls)
{
    VirtualClock clock;
    VirtualScheduler s(clock);
    int target = 0;
    int ticks = 0;
    const auto id = s.every(0.1, &target, [&] { ++ticks; });
    int chain = 0;
    // again reschedules itself with zero delay until chain reaches 5. A call added during advance
    // at the current time must therefore still run within that same advance.
    std::function<void()> again = [&] {
        if (++chain < 5) {
            s.after(0.0, &target, again);
        }
    };
    s.after(0.05, &target, again);
    s.advance(1.0);
    // Ten ticks at 0.1 intervals are expected over the one second advanced.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(chain, 5);
    s.cancel(id);
    s.advance(1.0);
    EXPECT_EQ(ticks, 10);
}

TEST(VirtualScheduler, ACallMayCancelItsOwnRepeatingTimer)
{
    VirtualClock clock;
    VirtualScheduler s(clock);
    int target = 0;
    int ticks = 0;
    platform::TimerId id = 0;
    // id is captured by reference, so the callback sees the value assigned once every returns.
    // Cancelling from inside the third tick must stop every later tick in the remaining time.
    id = s.every(0.1, &target, [&] {
        if (++ticks == 3) {
            s.cancel(id);
        }
    });
    s.advance(2.0);
    EXPECT_EQ(ticks, 3);
}
