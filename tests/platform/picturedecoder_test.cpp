// The decoder every picture from outside goes through: what is no picture, or claims a size
// beyond any use, gives nothing.

#include "platform/media/picturedecoder.h"
#include "support/testpictures.h"

#include <gtest/gtest.h>

TEST(PictureDecoder, RefusesWhatIsNoPictureOrTooLarge)
{
    EXPECT_TRUE(platform::PictureDecoder::decode({}, 100).isNull());
    EXPECT_TRUE(platform::PictureDecoder::decode("GIF89a but not really", 100).isNull());
    EXPECT_TRUE(platform::PictureDecoder::decode(hugePngHeader(30000), 1024).isNull());
    EXPECT_TRUE(platform::PictureDecoder::decode(pngOf(101), 100).isNull());
    const QImage fits = platform::PictureDecoder::decode(pngOf(100), 100);
    ASSERT_FALSE(fits.isNull());
    EXPECT_EQ(fits.size(), QSize(100, 100));
}
