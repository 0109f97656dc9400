// The byte-bounded cache of made values: what it keeps stays within its bytes, the value used
// longest ago leaves first, and a value too large to keep is handed back all the same.

#include "platform/foundation/bytelimitedcache.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using Cache = platform::ByteLimitedCache<int>;

std::shared_ptr<const int> value(int v)
{
    return std::make_shared<const int>(v);
}

} // namespace

TEST(ByteLimitedCache, KeepsWithinItsBytesAndLetsTheLeastLatelyUsedGoFirst)
{
    Cache cache(100);
    cache.put("a", value(1), 40);
    cache.put("b", value(2), 40);
    ASSERT_EQ(*cache.get("a"), 1); // "a" now used after "b"
    cache.put("c", value(3), 40);
    EXPECT_EQ(cache.get("b"), nullptr);
    EXPECT_EQ(*cache.get("a"), 1);
    EXPECT_EQ(*cache.get("c"), 3);
    EXPECT_EQ(cache.currentBytes(), 80);
    EXPECT_EQ(cache.count(), 2);

    // One value as large as the whole limit pushes every other out.
    cache.put("d", value(4), 100);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.currentBytes(), 100);
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.currentBytes(), 0);
}

TEST(ByteLimitedCache, AValueLargerThanTheLimitIsHandedBackButNotKept)
{
    Cache cache(100);
    cache.put("a", value(1), 60);
    const auto big = cache.put("big", value(9), 101);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(*big, 9);
    EXPECT_EQ(cache.get("big"), nullptr);
    EXPECT_EQ(*cache.get("a"), 1) << "nothing was pushed out for it";
}

TEST(ByteLimitedCache, TheFirstValuePutUnderAKeyIsTheOneEveryoneGets)
{
    Cache cache(100);
    const auto first = cache.put("k", value(1), 10);
    const auto second = cache.put("k", value(2), 10);
    EXPECT_EQ(first, second);
    EXPECT_EQ(*second, 1);
    EXPECT_EQ(cache.currentBytes(), 10);
}

TEST(ByteLimitedCache, AValueThatLeftLivesOnForWhoeverHoldsIt)
{
    Cache cache(10);
    const auto held = cache.put("a", value(7), 10);
    cache.put("b", value(8), 10);
    EXPECT_EQ(cache.get("a"), nullptr);
    EXPECT_EQ(*held, 7);
}

TEST(ByteLimitedCache, ManyThreadsAtOnceNeverTakeItBeyondItsBytes)
{
    Cache cache(1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                const QString key = QString::number((i * 7 + t) % 300);
                if (!cache.get(key)) {
                    cache.put(key, value(i), 10 + i % 90);
                }
                EXPECT_LE(cache.currentBytes(), 1000);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(cache.currentBytes(), 1000);
}
