/*
 * Segment tests in 2D: the rectangle test accepts an end point inside the rectangle, or else tries
 * the segment test against each of its four edges, which solves for where both segments' lines
 * cross.
 */
#include "engine/geometrymath.h"

GMLine GMLineMake(float x1, float y1, float x2, float y2)
{
    return GMLine{x1, y1, x2, y2};
}

bool GMLineSegementsIntersection(const GMLine& a, const GMLine& b, QPointF* intersection)
{
    // Double precision: touch coordinates are small, but products of differences lose the
    // end points of nearly parallel segments in single precision.
    const double x1 = a.x1, y1 = a.y1, x2 = a.x2, y2 = a.y2;
    const double x3 = b.x1, y3 = b.y1, x4 = b.x2, y4 = b.y2;
    // Cross product of the two directions: zero for parallel or collinear segments and for a
    // zero-length one, so those always return false.
    const double d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    if (d == 0.0) {
        return false;
    }
    // Fractions along a and b at the crossing: a (0,0)-(2,0) and b (1,-1)-(1,1) give d = 4 and ua
    // = ub = 0.5, so the point is (1,0).
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    // Inclusive bounds, so a crossing exactly at an end point counts.
    if (ua < 0.0 || ua > 1.0 || ub < 0.0 || ub > 1.0) {
        return false;
    }
    if (intersection) {
        *intersection = QPointF(x1 + ua * (x2 - x1), y1 + ua * (y2 - y1));
    }
    return true;
}

namespace {

bool containsPoint(const QRectF& r, double x, double y)
{
    return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

} // namespace

bool GMLineSegmentIntersectionWithRect(const GMLine& line, const QRectF& rect)
{
    // Normalized so that containsPoint's comparisons hold for a rectangle with a negative width or
    // height.
    const QRectF r = rect.normalized();
    if (containsPoint(r, line.x1, line.y1) || containsPoint(r, line.x2, line.y2)) {
        return true;
    }
    const auto left = float(r.left());
    const auto top = float(r.top());
    const auto right = float(r.right());
    const auto bottom = float(r.bottom());
    const GMLine edges[] = {
        GMLineMake(left, top, right, top),       // top
        GMLineMake(left, top, left, bottom),     // left
        GMLineMake(right, top, right, bottom),   // right
        GMLineMake(left, bottom, right, bottom), // bottom
    };
    for (const GMLine& edge : edges) {
        if (GMLineSegementsIntersection(line, edge)) {
            return true;
        }
    }
    return false;
}
