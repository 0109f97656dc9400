/*
 * Checks two geometry helpers against tables of named cases: where two line segments meet, and
 * whether a segment touches a rectangle. Each case's name goes out with any failed expectation, so
 * a failure points straight to its row.
 */
#include "engine/geometrymath.h"

#include <gtest/gtest.h>

TEST(GeometryMathTest, SegmentIntersections)
{
    struct Case
    {
        const char* name;
        GMLine a;
        GMLine b;
        // The expected point in at is compared only when meet is true, and then to within 1e-6 on
        // each axis.
        bool meet;
        QPointF at;
    };
    // Here two overlapping segments on one line count as not meeting, and so does a zero-length
    // segment.
    const Case cases[] = {
        {"crossing", GMLineMake(0, 0, 10, 10), GMLineMake(0, 10, 10, 0), true, {5, 5}},
        {"touching at an end point", GMLineMake(0, 0, 10, 0), GMLineMake(10, 0, 10, 10), true, {10, 0}},
        {"end point on the other's middle", GMLineMake(5, -5, 5, 0), GMLineMake(0, 0, 10, 0), true, {5, 0}},
        {"lines cross beyond one segment", GMLineMake(0, 0, 4, 4), GMLineMake(0, 10, 10, 0), false, {}},
        {"parallel", GMLineMake(0, 0, 10, 0), GMLineMake(0, 1, 10, 1), false, {}},
        {"collinear and overlapping", GMLineMake(0, 0, 10, 0), GMLineMake(5, 0, 15, 0), false, {}},
        {"a point is parallel to everything", GMLineMake(3, 3, 3, 3), GMLineMake(0, 0, 10, 10), false, {}},
    };
    for (const Case& c : cases) {
        // The out-point starts at (-1, -1), where no case meets, so the test can see that a miss
        // leaves it untouched.
        QPointF at(-1, -1);
        EXPECT_EQ(GMLineSegementsIntersection(c.a, c.b, &at), c.meet) << c.name;
        // The call without an out-point must give the same answer as the call with one.
        EXPECT_EQ(GMLineSegementsIntersection(c.a, c.b), c.meet) << c.name;
        if (c.meet) {
            EXPECT_NEAR(at.x(), c.at.x(), 1e-6) << c.name;
            EXPECT_NEAR(at.y(), c.at.y(), 1e-6) << c.name;
        } else {
            EXPECT_EQ(at, QPointF(-1, -1)) << c.name << ": the point is left alone";
        }
    }
}

TEST(GeometryMathTest, SegmentAgainstARectangle)
{
    const QRectF body(100, 200, 50, 80); // x 100..150, y 200..280
    struct Case
    {
        const char* name;
        GMLine line;
        QRectF rect;
        // Touching counts any shared point, so a segment ending on an edge, or lying along an
        // edge, touches. A segment on an edge's line that stops short of the rectangle does not.
        bool touches;
    };
    // The rectangle given with negative size spans the same x 100..150, y 200..280 as body, so it
    // is expected to give the same answer as body.
    const Case cases[] = {
        {"start inside", GMLineMake(120, 240, 400, 240), body, true},
        {"end inside", GMLineMake(0, 0, 149, 279), body, true},
        {"both inside", GMLineMake(110, 210, 140, 270), body, true},
        {"across, horizontal", GMLineMake(0, 240, 400, 240), body, true},
        {"across, vertical", GMLineMake(125, 0, 125, 400), body, true},
        {"across a corner", GMLineMake(90, 230, 130, 190), body, true},
        {"touching the top edge from above", GMLineMake(120, 100, 120, 200), body, true},
        {"end point on the right edge", GMLineMake(150, 240, 300, 240), body, true},
        {"along the left edge, outside it", GMLineMake(100, 0, 100, 190), body, false},
        {"along the bottom edge, overlapping it", GMLineMake(0, 280, 400, 280), body, true},
        {"beside it", GMLineMake(160, 0, 160, 400), body, false},
        {"short of it", GMLineMake(0, 240, 99, 240), body, false},
        {"through a corner", GMLineMake(140, 190, 160, 210), body, true},
        {"passing a corner", GMLineMake(145, 190, 165, 210), body, false},
        {"a rectangle given with negative size", GMLineMake(0, 240, 400, 240), QRectF(150, 280, -50, -80),
         true},
        {"a rectangle of no width across it", GMLineMake(0, 0, 10, 0), QRectF(5, -5, 0, 10), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GMLineSegmentIntersectionWithRect(c.line, c.rect), c.touches) << c.name;
    }
}
