// The bytes decodes hold only while they run, shared by the threads that decode: a decode waits
// until its bytes fit beside those under way, in the order the decodes asked, and one larger than
// the whole budget runs alone.

#include "platform/media/decodebudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using platform::DecodeBudget;

namespace {

// Until `budget` has `count` decodes waiting; the waiting thread is blocked in reserve() then.
void untilWaiting(const DecodeBudget& budget, int count)
{
    while (budget.waiting() < count) {
        std::this_thread::yield();
    }
}

} // namespace

TEST(DecodeBudget, DecodesThatFitRunTogetherAndOneThatDoesNotWaitsForRoom)
{
    DecodeBudget budget(100);
    auto first = budget.reserve(40);
    auto second = budget.reserve(60);
    EXPECT_EQ(budget.bytesInUse(), 100);
    EXPECT_EQ(budget.running(), 2);

    std::atomic<bool> third{false};
    std::thread t([&] {
        auto held = budget.reserve(30);
        third = true;
    });
    untilWaiting(budget, 1);
    EXPECT_FALSE(third.load());
    first.release();
    t.join();
    EXPECT_TRUE(third.load());
    EXPECT_EQ(budget.bytesInUse(), 60);
    EXPECT_EQ(budget.peakBytesInUse(), 100);
    EXPECT_EQ(budget.granted(), 3);
}

TEST(DecodeBudget, OneLargerThanTheWholeBudgetRunsAloneAndNoneStartsBesideIt)
{
    DecodeBudget budget(100);
    auto small = budget.reserve(10);
    std::atomic<int> stage{0};
    std::thread large([&] {
        auto held = budget.reserve(250);
        stage = 1;
        // Nothing else runs while it holds its bytes.
        EXPECT_EQ(budget.running(), 1);
        untilWaiting(budget, 1);
        stage = 2;
    });
    untilWaiting(budget, 1);
    EXPECT_EQ(stage.load(), 0) << "it waits for the small one to end";
    small.release();
    std::thread after([&] {
        while (stage.load() < 1) {
            std::this_thread::yield();
        }
        auto held = budget.reserve(1);
        EXPECT_EQ(stage.load(), 2) << "a small one waits until the large one is done";
    });
    large.join();
    after.join();
    EXPECT_EQ(budget.peakRunning(), 1);
    EXPECT_EQ(budget.bytesInUse(), 0);
}

// A large decode that is waiting is not passed by small ones that ask after it, though they
// would fit: it would otherwise wait as long as small ones keep coming.
TEST(DecodeBudget, DecodesGoInTheOrderTheyAsked)
{
    DecodeBudget budget(100);
    auto running = budget.reserve(50);
    std::atomic<bool> largeDone{false};
    std::atomic<bool> smallDone{false};
    std::atomic<bool> smallBeforeLarge{false};
    std::thread large([&] {
        auto held = budget.reserve(95);
        largeDone = true;
    });
    untilWaiting(budget, 1);
    // The small one would fit beside the one running now.
    std::thread small([&] {
        auto held = budget.reserve(10);
        smallBeforeLarge = !largeDone.load();
        smallDone = true;
    });
    while (budget.waiting() < 2 && !smallDone.load()) {
        std::this_thread::yield();
    }
    running.release();
    large.join();
    small.join();
    EXPECT_FALSE(smallBeforeLarge.load());
    EXPECT_EQ(budget.granted(), 3);
}

TEST(DecodeBudget, NoBytesTakeNothingAndAMovedReservationReleasesOnce)
{
    DecodeBudget budget(100);
    {
        auto none = budget.reserve(0);
        EXPECT_EQ(budget.running(), 0);
        EXPECT_EQ(budget.granted(), 0);
        auto held = budget.reserve(70);
        DecodeBudget::Reservation moved = std::move(held);
        held.release();
        EXPECT_EQ(budget.bytesInUse(), 70);
        DecodeBudget::Reservation other = budget.reserve(30);
        other = std::move(moved); // gives back the 30 it held
        EXPECT_EQ(budget.bytesInUse(), 70);
    }
    EXPECT_EQ(budget.bytesInUse(), 0);
    EXPECT_EQ(budget.running(), 0);
    budget.resetCounts();
    EXPECT_EQ(budget.peakBytesInUse(), 0);
    EXPECT_EQ(budget.granted(), 0);
}
