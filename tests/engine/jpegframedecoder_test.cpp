#include "engine/jpegframedecoder.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/decodebudget.h"
#include "platform/media/picturedecoder.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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

// A frame far larger than the place it fills is decoded at a half, a quarter or an eighth of its
// size, no smaller than that place needs; one near it, at its own size, pixel for pixel.
TEST(JpegFrameDecoder, AFrameFarLargerThanItsPlaceIsDecodedAtAFractionOfItsSize)
{
    const struct
    {
        QSize picture;
        QSize within;
        int reduction;
    } rows[] = {
        {{4000, 4000}, {1024, 768}, 4}, // needs 768 x 768: 1000 x 1000
        {{4000, 4000}, {404, 228}, 8},  // needs 228 x 228: 500 x 500
        {{1024, 768}, {1024, 768}, 1},  // the stage itself
        {{2045, 1533}, {1024, 768}, 1}, // a half would be a pixel short
        {{2048, 1536}, {1024, 768}, 2}, // a half just fills it
        {{4000, 100}, {1024, 768}, 2},  // needs 1024 x 26: 2000 x 50
        {{404, 228}, {1024, 768}, 1},   // smaller than the place
        {{4000, 4000}, {}, 1},          // no place given
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                         .arg(row.picture.width())
                         .arg(row.picture.height())
                         .arg(row.within.width())
                         .arg(row.within.height())
                         .toStdString());
        EXPECT_EQ(JpegFrameDecoder::reduction(row.picture, row.within), row.reduction);
    }

    const QByteArray huge = oneColourJpeg(4000, QColor(40, 60, 220));
    const QImage reduced = JpegFrameDecoder::decode(huge, 4096, nullptr, QSize(1024, 768));
    ASSERT_EQ(reduced.size(), QSize(1000, 1000));
    const QColor centre = reduced.pixelColor(500, 500);
    EXPECT_NEAR(centre.red(), 40, 8);
    EXPECT_NEAR(centre.green(), 60, 8);
    EXPECT_NEAR(centre.blue(), 220, 8);
    // A few bytes claiming that size decode reduced as well, the missing rest filled in.
    EXPECT_EQ(JpegFrameDecoder::decode(jpegClaiming(4000), 4096, nullptr, QSize(1024, 768)).size(),
              QSize(1000, 1000));
    const QByteArray stage = encoded(sample(QImage::Format_RGB32));
    EXPECT_EQ(JpegFrameDecoder::decode(stage, 4096, nullptr, QSize(97, 61)),
              JpegFrameDecoder::decode(stage, 4096));
}

// The stage's frames share the program's decode budget too: a progressive frame holds its
// coefficients within it while it decodes, the frame store's thread and the main thread one after
// the other when they do not fit together; a frame of one scan takes nothing of it.
TEST(JpegFrameDecoder, AProgressiveFrameDecodesWithinTheProgramsDecodeBudget)
{
    const QByteArray progressive = oneColourProgressiveJpeg(1200, QColor(30, 200, 40));
    const qint64 held = platform::PictureDecoder::jpegCoefficientBytes(progressive);
    ASSERT_GT(held, 0);
    platform::ScopedShared<platform::DecodeBudget> budget(std::make_unique<platform::DecodeBudget>(held));
    std::vector<QImage> decoded(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        threads.emplace_back(
            [&, i] { decoded[i] = JpegFrameDecoder::decode(progressive, 4096, nullptr, QSize(404, 228)); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(budget->granted(), 4);
    EXPECT_EQ(budget->peakRunning(), 1);
    for (const QImage& image : decoded) {
        ASSERT_EQ(image.size(), QSize(300, 300));
        EXPECT_NEAR(image.pixelColor(150, 150).green(), 200, 8);
    }
    budget->resetCounts();
    EXPECT_FALSE(JpegFrameDecoder::decode(oneColourJpeg(1200, Qt::red), 4096).isNull());
    EXPECT_EQ(budget->granted(), 0);
}
