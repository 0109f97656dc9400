/*
 * Tests a string-keyed image cache with a byte limit: how an image's bytes are counted, eviction
 * that keeps room for one more image below the limit, oldest-first eviction that reads do not
 * change, a repeated key keeping its first image, and an image too big for the limit.
 */
#include "engine/memimagecache.h"

#include <gtest/gtest.h>

namespace {
QImage image40x25()
{
    QImage i(40, 25, QImage::Format_RGB32);
    i.fill(Qt::red);
    return i;
}
} // namespace

TEST(MemImageCache, KeepsOneImageOfHeadroomBelowItsLimit)
{
    MemImageCache cache(10000);
    // 40 x 25 pixels at 4 bytes each for RGB32 gives 4000 bytes.
    EXPECT_EQ(MemImageCache::getImageMemBytes(image40x25()), 4000);
    cache.addImage(image40x25(), "a");
    EXPECT_EQ(cache.count(), 1);
    // Two images make 8000 bytes and one more would reach 12000, over the 10000 limit, so "a" is
    // evicted to keep that headroom.
    cache.addImage(image40x25(), "b");
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.getImage("a").isNull());
    EXPECT_FALSE(cache.getImage("b").isNull());
    EXPECT_EQ(cache.currentBytes(), 4000);
}

TEST(MemImageCache, DuplicateKeyKeepsTheCachedImage)
{
    MemImageCache cache(100000);
    cache.addImage(image40x25(), "a");
    QImage other(10, 10, QImage::Format_RGB32);
    cache.addImage(other, "a");
    EXPECT_EQ(cache.getImage("a").size(), QSize(40, 25));
    EXPECT_EQ(cache.currentBytes(), 4000);
}

TEST(MemImageCache, ReadingDoesNotProtectFromEviction)
{
    MemImageCache cache(12000); // room for two with headroom
    cache.addImage(image40x25(), "old");
    cache.addImage(image40x25(), "new");
    ASSERT_EQ(cache.count(), 2);
    (void)cache.getImage("old");
    // A third image would need 16000 with headroom, so the oldest goes although it was just read.
    cache.addImage(image40x25(), "newest");
    EXPECT_TRUE(cache.getImage("old").isNull());
    EXPECT_FALSE(cache.getImage("new").isNull());
}

TEST(MemImageCache, ImageOverHalfTheLimitDoesNotLoopOnAnEmptyCache)
{
    // Even an empty cache lacks the 8000 bytes an image plus headroom needs; eviction must stop
    // there and still store the new image.
    MemImageCache cache(5000);
    cache.addImage(image40x25(), "big");
    EXPECT_EQ(cache.count(), 1);
    cache.addImage(image40x25(), "bigger");
    EXPECT_EQ(cache.count(), 1);
    EXPECT_FALSE(cache.getImage("bigger").isNull());
}
