#include "engine/jpegframedecoder.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A picture with detail everywhere, so that the decoder's every step shows in its pixels.
QImage sample(QImage::Format format)
{
    QImage image(97, 61, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 11) % 256, (x * y) % 256));
        }
    }
    return image.convertToFormat(format);
}

QByteArray encoded(const QImage& image, const char* format = "jpeg", int quality = 80)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

TEST(JpegFrameDecoder, GivesTheGeneralReadersPixelsForColourPictures)
{
    for (const int quality : {30, 80, 100}) {
        SCOPED_TRACE(quality);
        const QByteArray file = encoded(sample(QImage::Format_RGB32), "jpeg", quality);
        const QImage decoded = JpegFrameDecoder::decode(file, 4096);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.format(), QImage::Format_RGB32);
        EXPECT_EQ(decoded, QImage::fromData(file).convertToFormat(QImage::Format_RGB32));
    }
}

// What it does not decode comes back null, for the caller's usual reader; a damaged file
// never ends the program.
TEST(JpegFrameDecoder, LeavesOtherFilesToTheCaller)
{
    const QByteArray colour = encoded(sample(QImage::Format_RGB32));
    const struct
    {
        const char* what;
        QByteArray file;
    } rows[] = {
        {"nothing", QByteArray()},
        {"a PNG", encoded(sample(QImage::Format_RGB32), "png")},
        {"a grey JPEG", encoded(sample(QImage::Format_Grayscale8))},
        {"the start marker only", colour.left(3)},
        {"a damaged header", colour.left(40) + QByteArray(200, '\xff')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(JpegFrameDecoder::decode(row.file, 4096).isNull());
    }
}

// A file cut short decodes as far as it goes, as the general reader does it, and the rest is
// filled in: the frame shows, damaged, and nothing crashes.
TEST(JpegFrameDecoder, ACutFileGivesThePictureAsFarAsItGoes)
{
    const QByteArray colour = encoded(sample(QImage::Format_RGB32));
    const QByteArray cut = colour.left(colour.size() / 2);
    const QImage decoded = JpegFrameDecoder::decode(cut, 4096);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded, QImage::fromData(cut).convertToFormat(QImage::Format_RGB32));
}

// A few bytes of JPEG can claim any size: one beyond the limit is refused from its header,
// before anything is allocated for it, and says it was refused; one within it decodes.
TEST(JpegFrameDecoder, RefusesAPictureClaimingMoreThanTheLimit)
{
    const QByteArray colour = encoded(sample(QImage::Format_RGB32));
    bool refused = false;
    EXPECT_TRUE(JpegFrameDecoder::decode(jpegClaiming(30000), 4096, &refused).isNull());
    EXPECT_TRUE(refused);
    EXPECT_TRUE(
        JpegFrameDecoder::decode(colour, sample(QImage::Format_RGB32).width() - 1, &refused).isNull());
    EXPECT_TRUE(refused);
    EXPECT_FALSE(JpegFrameDecoder::decode(colour, 4096, &refused).isNull());
    EXPECT_FALSE(refused);
}

} // namespace
