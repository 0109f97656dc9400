#pragma once

#include <QPointF>
#include <QRectF>

// A line segment from (x1, y1) to (x2, y2).
struct GMLine
{
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

[[nodiscard]] GMLine GMLineMake(float x1, float y1, float x2, float y2);

// Whether segments a and b meet, end points included; parallel segments (collinear ones too)
// never do. When they meet and `intersection` is given, it receives the meeting point.
[[nodiscard]] bool GMLineSegementsIntersection(const GMLine& a, const GMLine& b,
                                               QPointF* intersection = nullptr);

// Whether the segment touches the rectangle: an end point inside it (edges included), or a
// crossing of one of its edges.
[[nodiscard]] bool GMLineSegmentIntersectionWithRect(const GMLine& line, const QRectF& rect);
