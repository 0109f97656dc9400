// The decoder every picture from outside goes through: what is no picture, or claims a size
// beyond any use, gives nothing; a picture far larger than it is shown is decoded at its size.

#include "platform/foundation/sharedinstance.h"
#include "platform/media/decodebudget.h"
#include "platform/media/picturedecoder.h"
#include "support/peakmemory.h"
#include "support/testpictures.h"

#include <QColor>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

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

namespace {

// The markers of a JPEG up to its first scan, as an encoder writes them: a start of frame of the
// kind `frame` with each component's sampling factors (horizontal in the high four bits), and a
// first scan of `scanComponents` of them. What the scans hold does not matter to the reading.
QByteArray jpegMarkers(uchar frame, int width, int height, const std::vector<uchar>& sampling,
                       int scanComponents)
{
    QByteArray bytes("\xff\xd8", 2);
    const auto segment = [&](uchar marker, const QByteArray& body) {
        bytes += char(0xff);
        bytes += char(marker);
        const int length = int(body.size()) + 2;
        bytes += char(length >> 8);
        bytes += char(length & 0xff);
        bytes += body;
    };
    segment(0xe0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    // A table before the frame shares the frame markers' range without being one.
    segment(0xc4, QByteArray(17, '\0') + QByteArray(1, '\0'));
    QByteArray sof;
    sof += char(8);
    sof += char(height >> 8);
    sof += char(height & 0xff);
    sof += char(width >> 8);
    sof += char(width & 0xff);
    sof += char(sampling.size());
    for (std::size_t c = 0; c < sampling.size(); ++c) {
        sof += char(c + 1);
        sof += char(sampling[c]);
        sof += char(0);
    }
    segment(frame, sof);
    QByteArray sos;
    sos += char(scanComponents);
    for (int c = 0; c < scanComponents; ++c) {
        sos += char(c + 1);
        sos += char(0);
    }
    sos += QByteArray("\0\x3f\0", 3);
    segment(0xda, sos);
    bytes += QByteArray(64, '\x55');
    bytes += QByteArray("\xff\xd9", 2);
    return bytes;
}

} // namespace

// A progressive JPEG, or one whose components come in scans of their own, is decoded scan by
// scan with the coefficients of the whole picture held throughout: the bytes it holds are read
// from its markers, as the decoder sizes them. A JPEG of one scan holds none.
TEST(PictureDecoder, ReadsWhatAJpegHoldsWhileItDecodesFromItsMarkers)
{
    using platform::PictureDecoder;
    const std::vector<uchar> quartered{0x22, 0x11, 0x11}; // colour at a quarter of the pixels
    const std::vector<uchar> full{0x11, 0x11, 0x11};
    // 1000 x 1000 in quarters: 126 x 126 blocks of brightness (125 rounded to whole sampling
    // units) and twice 63 x 63 of colour, 128 bytes each.
    const qint64 quarteredBytes = (126 * 126 + 2 * 63 * 63) * 128;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        qint64 held;
    };
    const Case cases[] = {
        {"baseline, one scan", jpegMarkers(0xc0, 1000, 1000, quartered, 3), 0},
        {"extended, one scan", jpegMarkers(0xc1, 1000, 1000, quartered, 3), 0},
        {"arithmetic, one scan", jpegMarkers(0xc9, 1000, 1000, quartered, 3), 0},
        {"baseline, a scan per component", jpegMarkers(0xc0, 1000, 1000, quartered, 1), quarteredBytes},
        {"progressive", jpegMarkers(0xc2, 1000, 1000, quartered, 1), quarteredBytes},
        {"progressive, all components in its first scan", jpegMarkers(0xc2, 1000, 1000, quartered, 3),
         quarteredBytes},
        {"arithmetic progressive", jpegMarkers(0xca, 1000, 1000, quartered, 1), quarteredBytes},
        {"progressive 4000 x 4000, full colour", jpegMarkers(0xc2, 4000, 4000, full, 3),
         qint64(4000) * 4000 * 3 * 2},
        {"progressive grey, odd sides", jpegMarkers(0xc2, 1001, 999, {0x11}, 1), qint64(126) * 125 * 128},
        {"no JPEG", pngOf(40), 0},
        {"nothing", QByteArray(), 0},
        {"cut before its first scan", jpegMarkers(0xc2, 1000, 1000, quartered, 1).left(60), 0},
        {"a scan before any frame", QByteArray("\xff\xd8\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 12), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureDecoder::jpegCoefficientBytes(c.bytes), c.held) << c.name;
    }
    // As the encoders save them.
    EXPECT_EQ(PictureDecoder::jpegCoefficientBytes(oneColourJpeg(1000, Qt::red)), 0);
    const qint64 progressive = PictureDecoder::jpegCoefficientBytes(oneColourProgressiveJpeg(1000, Qt::red));
    EXPECT_GE(progressive, quarteredBytes);
    EXPECT_LE(progressive, qint64(1000) * 1000 * 3 * 2);
}

// Threads decoding progressive pictures at once hold their coefficients within the program's
// budget, however many threads there are; pictures of one scan decode as freely as before.
TEST(PictureDecoder, ProgressiveDecodesOnManyThreadsStayWithinTheDecodeBudget)
{
    using platform::PictureDecoder;
    const QByteArray progressive = oneColourProgressiveJpeg(1500, QColor(220, 30, 30));
    const QByteArray baseline = oneColourJpeg(1500, QColor(220, 30, 30));
    const qint64 held = PictureDecoder::jpegCoefficientBytes(progressive);
    ASSERT_GT(held, qint64(3) << 20);
    struct Case
    {
        const char* name;
        qint64 capacity;
        int together; // the most that fit at once
    };
    for (const Case& c : {Case{"one at a time", held + held / 2, 1}, Case{"two at a time", 2 * held, 2}}) {
        SCOPED_TRACE(c.name);
        platform::ScopedShared<platform::DecodeBudget> budget(
            std::make_unique<platform::DecodeBudget>(c.capacity));
        constexpr int kThreads = 8;
        constexpr int kEach = 3;
        std::vector<QSize> sizes(kThreads * kEach);
        std::vector<QColor> colours(kThreads * kEach);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    // Far larger than asked, and near it: both ways hold the coefficients.
                    const QImage image = PictureDecoder::decode(progressive, 4096, [&](QSize natural) {
                        return PictureDecoder::fitted(natural,
                                                      i == 1 ? QSizeF(1000, 1000) : QSizeF(100, 100));
                    });
                    sizes[std::size_t(t * kEach + i)] = image.size();
                    colours[std::size_t(t * kEach + i)] =
                        image.isNull() ? QColor() : image.pixelColor(50, 50);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        EXPECT_EQ(budget->granted(), kThreads * kEach) << "every progressive decode is counted";
        EXPECT_LE(budget->peakBytesInUse(), c.capacity);
        EXPECT_LE(budget->peakRunning(), c.together);
        EXPECT_EQ(budget->bytesInUse(), 0);
        for (int i = 0; i < kThreads * kEach; ++i) {
            EXPECT_EQ(sizes[std::size_t(i)], i % kEach == 1 ? QSize(1000, 1000) : QSize(100, 100)) << i;
            EXPECT_NEAR(colours[std::size_t(i)].red(), 220, 8) << i;
            EXPECT_NEAR(colours[std::size_t(i)].green(), 30, 8) << i;
        }
        budget->resetCounts();
        const QImage plain = PictureDecoder::decode(
            baseline, 4096, [](QSize natural) { return PictureDecoder::fitted(natural, QSizeF(100, 100)); });
        EXPECT_EQ(plain.size(), QSize(100, 100));
        EXPECT_EQ(budget->granted(), 0) << "a picture of one scan holds no coefficients";
    }
}
