#include "platform/ui/scaledimagecache.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every pixel unlike its neighbours, with alpha, so that a sample taken from the wrong place
// or a blend of the wrong pixels shows.
QImage noise(QSize size, quint32 seed, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    quint32 state = seed;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const quint32 alpha = format == QImage::Format_RGB32 ? 0xffu : (state >> 24) | 0x80u;
            // Premultiplied: no colour channel above alpha.
            const quint32 r = ((state >> 16) & 0xffu) * alpha / 255;
            const quint32 g = ((state >> 8) & 0xffu) * alpha / 255;
            const quint32 b = (state & 0xffu) * alpha / 255;
            row[x] = alpha << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

// The largest difference in any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Bilinear smoothing worked out in floating point, one device pixel at a time.
QImage reference(const QImage& source, const QRectF& onDevice)
{
    const QRect pixels = platform::ScaledImageCache::coveredPixels(onDevice);
    QImage out(pixels.size(), source.format());
    auto at = [&](int x, int y, int shift) {
        x = std::clamp(x, 0, source.width() - 1);
        y = std::clamp(y, 0, source.height() - 1);
        return double((reinterpret_cast<const quint32*>(source.constScanLine(y))[x] >> shift) & 0xffu);
    };
    for (int j = 0; j < out.height(); ++j) {
        for (int i = 0; i < out.width(); ++i) {
            const double u = (pixels.x() + i + 0.5 - onDevice.x()) * source.width() / onDevice.width() - 0.5;
            const double v =
                (pixels.y() + j + 0.5 - onDevice.y()) * source.height() / onDevice.height() - 0.5;
            const int x = int(std::floor(u));
            const int y = int(std::floor(v));
            const double fx = u - x;
            const double fy = v - y;
            quint32 pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const double value = (at(x, y, shift) * (1 - fx) + at(x + 1, y, shift) * fx) * (1 - fy) +
                                     (at(x, y + 1, shift) * (1 - fx) + at(x + 1, y + 1, shift) * fx) * fy;
                pixel |= quint32(std::lround(value)) << shift;
            }
            reinterpret_cast<quint32*>(out.scanLine(j))[i] = pixel;
        }
    }
    return out;
}

struct Placement
{
    const char* name;
    QSize source;
    QRectF onDevice;
};

// The shapes a window gives the stage and the TV: shrunk, at a fractional place, enlarged,
// stretched unevenly, and at the picture's own size.
const Placement placements[] = {
    {"shrunk", {256, 192}, {0, 0, 196, 147}},  {"fractional", {101, 57}, {10.3, 7.6, 77.4, 43.6}},
    {"enlarged", {64, 48}, {3, 2, 170.5, 96}}, {"stretched", {80, 60}, {0, 0, 133, 40}},
    {"own size", {90, 70}, {5, 6, 90, 70}},
};

} // namespace

TEST(ScaledImageCache, CoversThePixelsWhoseCentresLieInside)
{
    struct Case
    {
        QRectF onDevice;
        QRect covered;
    };
    const Case cases[] = {
        {{0, 0, 784, 588}, {0, 0, 784, 588}},
        {{10.5, 0, 3, 1}, {10, 0, 3, 1}}, // a centre on the left edge is in
        {{10.6, 0, 3, 1}, {11, 0, 3, 1}}, // one just left of it is out
        {{0, 0, 2.4, 1.6}, {0, 0, 2, 2}},
        {{0.2, 0.2, 0.2, 0.2}, {0, 0, 0, 0}}, // no centre inside: nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ScaledImageCache::coveredPixels(c.onDevice), c.covered)
            << c.onDevice.x() << "," << c.onDevice.y() << " " << c.onDevice.width() << "x"
            << c.onDevice.height();
    }
}

TEST(ScaledImageCache, ScalesWithBilinearSmoothing)
{
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        const QImage source = noise(p.source, 11);
        platform::ScaledImageCache cache;
        const QImage& scaled = cache.scaled(source, p.onDevice);
        ASSERT_EQ(scaled.size(), platform::ScaledImageCache::coveredPixels(p.onDevice).size());
        // Weights of 1/256 and three roundings down: a channel is off by at most 2.
        EXPECT_LE(largestDifference(scaled, reference(source, p.onDevice)), 2);
    }
    // At its own size, on whole pixels, a picture is copied exactly.
    const QImage source = noise({90, 70}, 3, QImage::Format_RGB32);
    platform::ScaledImageCache cache;
    EXPECT_EQ(cache.scaled(source, QRectF(5, 6, 90, 70)), source);
}

// A new frame that differs in a part is scaled again in that part only, and the result is
// the one scaling the whole frame gives, wherever the part lies: inside, on an edge, in a
// corner, a single pixel; several changes between two paints add up.
TEST(ScaledImageCache, APartScaledAgainEqualsTheWholeScaledAgain)
{
    for (const Placement& p : placements) {
        const QRect all(QPoint(0, 0), p.source);
        const QRect parts[] = {
            QRect(all.width() / 3, all.height() / 3, 7, 5),
            QRect(0, all.height() / 2, 4, 9),
            QRect(all.width() - 6, all.height() - 3, 6, 3),
            QRect(all.width() / 2, 0, 1, 1),
        };
        for (const QRect& part : parts) {
            SCOPED_TRACE(testing::Message() << p.name << " part " << part.x() << "," << part.y());
            QImage frame = noise(p.source, 5);
            platform::ScaledImageCache cache;
            (void)cache.scaled(frame, p.onDevice);
            const QImage changes = noise(p.source, 99);
            {
                QPainter painter(&frame);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(part.topLeft(), changes, part);
            }
            cache.invalidate(part);
            const QRect second = part.translated(part.width(), 0).intersected(all);
            if (!second.isEmpty()) {
                QPainter painter(&frame);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(second.topLeft(), changes, second.translated(0, 1));
            }
            cache.invalidate(second);
            const QImage partly = cache.scaled(frame, p.onDevice).copy();
            platform::ScaledImageCache fresh;
            EXPECT_EQ(partly, fresh.scaled(frame, p.onDevice));
        }
    }
}

// Another size of picture, another format or another place on the device scales anew.
TEST(ScaledImageCache, AnotherPictureOrPlaceScalesAnew)
{
    platform::ScaledImageCache cache;
    const QRectF place(0, 0, 50, 40);
    (void)cache.scaled(noise({100, 80}, 1), place);
    const QImage otherSize = noise({60, 80}, 2);
    EXPECT_EQ(cache.scaled(otherSize, place).copy(), platform::ScaledImageCache().scaled(otherSize, place));
    const QImage otherFormat = noise({60, 80}, 2, QImage::Format_RGB32);
    EXPECT_EQ(cache.scaled(otherFormat, place).format(), QImage::Format_RGB32);
    const QRectF otherPlace(1, 1, 30, 20);
    EXPECT_EQ(cache.scaled(otherFormat, otherPlace).copy(),
              platform::ScaledImageCache().scaled(otherFormat, otherPlace));
    cache.clear();
    EXPECT_EQ(cache.scaled(otherFormat, otherPlace).copy(),
              platform::ScaledImageCache().scaled(otherFormat, otherPlace));
}

// The TV's clips loop, each frame decoded afresh as it comes round: a frame is scaled where the
// view said it differs from the one before, and comes out as scaling it whole would, however
// often the clip has come round; no copy of a frame scaled before is kept for it.
TEST(ScaledImageCache, EachFrameOfALoopingClipIsScaledWhereItDiffers)
{
    const QRectF place(2.5, 1.25, 77.4, 43.6);
    std::vector<QImage> clip;
    for (quint32 i = 0; i < 5; ++i) {
        clip.push_back(noise({101, 57}, 40 + i));
    }
    platform::ScaledImageCache cache;
    auto show = [&](const QImage& frame) {
        // As a view does: what differs from the picture shown before is said first.
        cache.invalidate(frame.rect());
        return cache.scaled(frame, place).copy();
    };
    for (int loop = 0; loop < 3; ++loop) {
        for (const QImage& frame : clip) {
            // A fresh copy, as the frame store's decoding gives.
            EXPECT_EQ(show(frame.copy()), platform::ScaledImageCache().scaled(frame, place));
        }
    }
    const qint64 wholeFrames = cache.pixelsScaled();

    // A frame that differs from the one before in a part is scaled there only.
    QImage next = clip.back().copy();
    QPainter(&next).fillRect(QRect(30, 20, 6, 4), Qt::yellow);
    cache.invalidate(QRect(30, 20, 6, 4));
    EXPECT_EQ(cache.scaled(next, place).copy(), platform::ScaledImageCache().scaled(next, place));
    EXPECT_LT(cache.pixelsScaled() - wholeFrames, 200);
    cache.invalidate(QRect(30, 20, 6, 4));
    EXPECT_EQ(cache.scaled(clip.back(), place).copy(),
              platform::ScaledImageCache().scaled(clip.back(), place));

    // Another place scales anew, and so does a picture of the stage's size.
    const QRectF elsewhere(0, 0, 50, 30);
    cache.invalidate(clip[0].rect());
    EXPECT_EQ(cache.scaled(clip[0], elsewhere).copy(),
              platform::ScaledImageCache().scaled(clip[0], elsewhere));
    const QImage stageA = noise({1024, 768}, 1);
    const QImage stageB = noise({1024, 768}, 2);
    const QRectF window(0, 0, 784, 588);
    platform::ScaledImageCache stage;
    for (int i = 0; i < 3; ++i) {
        for (const QImage* frame : {&stageA, &stageB}) {
            stage.invalidate(frame->rect());
            (void)stage.scaled(*frame, window);
        }
    }
    EXPECT_EQ(stage.pixelsScaled(), 6 * 784 * 588);
}
