// The decoder every picture from outside goes through: what is no picture, or claims a size
// beyond any use, gives nothing; a picture far larger than it is shown is decoded at its size.

#include "platform/media/picturedecoder.h"
#include "support/peakmemory.h"
#include "support/testpictures.h"

#include <QColor>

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

// Asked for a size, the decoder gives the picture at that size: decoded whole and scaled when it
// is near it, decoded straight at a fraction of its size when it is far larger (a JPEG), which
// costs a fraction of its pixels in memory.
TEST(PictureDecoder, GivesThePictureAtTheSizeAskedForItsOwn)
{
    const QByteArray huge = oneColourJpeg(4000, QColor(30, 200, 40));
    ASSERT_TRUE(peakmemory::reset());
    const qint64 before = peakmemory::peak();
    QSize seen;
    const QImage small = platform::PictureDecoder::decode(huge, 4096, [&](QSize natural) {
        seen = natural;
        return platform::PictureDecoder::fitted(natural, QSizeF(252.5, 142.5));
    });
    // Its 64 MB of pixels are never all decoded.
    EXPECT_LT(peakmemory::peak() - before, qint64(16) << 20);
    EXPECT_EQ(seen, QSize(4000, 4000));
    ASSERT_EQ(small.size(), QSize(143, 143));
    const QColor centre = small.pixelColor(71, 71);
    EXPECT_NEAR(centre.red(), 30, 8);
    EXPECT_NEAR(centre.green(), 200, 8);
    EXPECT_NEAR(centre.blue(), 40, 8);

    // No size asked: the picture's own; the limit holds whatever is asked.
    EXPECT_EQ(platform::PictureDecoder::decode(pngOf(40), 100, [](QSize) { return QSize(); }).size(),
              QSize(40, 40));
    EXPECT_EQ(platform::PictureDecoder::decode(pngOf(40), 100, [](QSize) { return QSize(80, 80); }).size(),
              QSize(80, 80));
    EXPECT_TRUE(platform::PictureDecoder::decode(huge, 1024, [](QSize) { return QSize(10, 10); }).isNull());
    EXPECT_TRUE(platform::PictureDecoder::decode(hugePngHeader(30000), 1024, [](QSize) {
                    return QSize(10, 10);
                }).isNull());
}

TEST(PictureDecoder, FitsASizeIntoABoxWithItsProportionsKept)
{
    using platform::PictureDecoder;
    EXPECT_EQ(PictureDecoder::fitted({404, 228}, {404, 228}), QSize(404, 228));
    EXPECT_EQ(PictureDecoder::fitted({404, 228}, {252.5, 142.5}), QSize(253, 143));
    EXPECT_EQ(PictureDecoder::fitted({4000, 4000}, {404, 228}), QSize(228, 228));
    EXPECT_EQ(PictureDecoder::fitted({202, 114}, {404, 228}), QSize(404, 228)) << "a smaller one grows";
    EXPECT_EQ(PictureDecoder::fitted({10000, 1}, {404, 228}), QSize(404, 1)) << "never below a pixel";
    EXPECT_EQ(PictureDecoder::fitted({40, 30}, {}), QSize(40, 30)) << "no box: its own";
}

// A few hundred bytes can claim 4000 x 4000 pixels and still decode (the rest of the picture
// filled in): asked for a small size, such a picture gives one as it does at its own size.
TEST(PictureDecoder, AShortFileClaimingALargeSizeDecodesAtTheSizeAsked)
{
    const QByteArray claiming = jpegClaiming(4000);
    ASSERT_LT(claiming.size(), 1000);
    const QImage whole = platform::PictureDecoder::decode(claiming, 4096);
    const QImage small = platform::PictureDecoder::decode(claiming, 4096, [](QSize natural) {
        return platform::PictureDecoder::fitted(natural, QSizeF(228, 228));
    });
    ASSERT_EQ(whole.size(), QSize(4000, 4000));
    EXPECT_EQ(small.size(), QSize(228, 228));
}
