/*
 * Checks platform::differingRect, which gives the smallest rectangle holding every pixel that
 * differs between two pictures. Each case starts from two white copies, changes chosen pixels in
 * one, and expects the same rectangle with either picture first. Pictures of different sizes or
 * formats differ over a rectangle from the origin.
 */
#include "platform/ui/imagedifference.h"

#include <gtest/gtest.h>

namespace {
QImage filled(QSize size, QImage::Format format)
{
    QImage image(size, format);
    image.fill(Qt::white);
    return image;
}
} // namespace

TEST(ImageDifference, BoundsEveryChangedPixel)
{
    struct Case
    {
        const char* name;
        QImage::Format format;
        std::vector<QPoint> changed;
        QRect expected;
    };
    const Case cases[] = {
        {"equal", QImage::Format_RGB32, {}, QRect()},
        {"one pixel", QImage::Format_RGB32, {{5, 7}}, QRect(5, 7, 1, 1)},
        {"first and last pixel", QImage::Format_RGB32, {{0, 0}, {39, 29}}, QRect(0, 0, 40, 30)},
        // The later row reaches further left than the first changed row: both bounds count.
        {"two apart", QImage::Format_ARGB32, {{30, 2}, {3, 20}}, QRect(QPoint(3, 2), QPoint(30, 20))},
        {"24-bit pixels", QImage::Format_RGB888, {{11, 4}, {13, 9}}, QRect(QPoint(11, 4), QPoint(13, 9))},
        {"16-bit pixels", QImage::Format_RGB16, {{17, 3}}, QRect(17, 3, 1, 1)},
        {"1-bit pixels take whole rows", QImage::Format_Mono, {{9, 6}}, QRect(0, 6, 40, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage a = filled({40, 30}, c.format);
        QImage b = a.copy();
        for (const QPoint& p : c.changed) {
            // A Mono pixel holds a colour-table index, not a colour, so it is flipped between
            // index 0 and 1 instead of being painted black.
            if (c.format == QImage::Format_Mono) {
                b.setPixel(p, 1 - b.pixelIndex(p));
            } else {
                b.setPixelColor(p, Qt::black);
            }
        }
        EXPECT_EQ(platform::differingRect(a, b), c.expected);
        // Swapping the arguments must give the same rectangle.
        EXPECT_EQ(platform::differingRect(b, a), c.expected);
    }
}

// 40x30 against 20x50 covers the larger width and the larger height, 40x50; the same size in
// another format covers all of 40x30.
TEST(ImageDifference, PicturesOfAnotherShapeDifferEverywhere)
{
    EXPECT_EQ(platform::differingRect(filled({40, 30}, QImage::Format_RGB32),
                                      filled({20, 50}, QImage::Format_RGB32)),
              QRect(0, 0, 40, 50));
    EXPECT_EQ(platform::differingRect(filled({40, 30}, QImage::Format_RGB32),
                                      filled({40, 30}, QImage::Format_RGB888)),
              QRect(0, 0, 40, 30));
}
