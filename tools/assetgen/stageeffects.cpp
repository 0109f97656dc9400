/*
 * Draws cartoon effects with the caller's QPainter in whatever coordinates it already uses, each
 * sized from a centre or area and one size value. Animated effects derive all motion from the
 * frame number, through trigonometric phases or the scatter hash, so the same frame always paints
 * the same picture. flash and stars build on star, and waterStream ends with drops. Pens and
 * brushes set here stay set after each call.
 */
#include "stageeffects.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;
const QColor kInk(28, 24, 26);

// A small deterministic hash so that every frame's scatter is fixed.
double scatter(int frame, int k)
{
    // Mixes frame and slot by multiplies, shifts and xors, then reduces to 0.0000..0.9999 in steps
    // of 1/10000; callers offset k by 20, 50 or 100 to get independent values for the same slot.
    std::uint32_t x = std::uint32_t(frame) * 2654435761u ^ std::uint32_t(k) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return double(x % 10000u) / 10000.0;
}

} // namespace

void StageEffects::star(QPainter& p, QPointF centre, double radius, const QColor& colour)
{
    QPolygonF shape;
    // Ten vertices, 36 degrees apart and starting straight up, alternate between the full radius
    // and 0.45 of it, giving five points.
    for (int k = 0; k < 10; ++k) {
        const double r = (k % 2 == 0) ? radius : radius * 0.45;
        const double a = -kPi / 2 + k * kPi / 5;
        shape << centre + QPointF(std::cos(a) * r, std::sin(a) * r);
    }
    p.setPen(QPen(kInk, radius * 0.12));
    p.setBrush(colour);
    p.drawPolygon(shape);
}

void StageEffects::stars(QPainter& p, QPointF centre, double radius, int frame)
{
    for (int k = 0; k < 4; ++k) {
        // Four stars a quarter turn apart circle on an ellipse flattened to 0.35 of its width,
        // moving 0.7 radians per frame.
        const double a = frame * 0.7 + k * kPi / 2;
        star(p, centre + QPointF(std::cos(a) * radius, std::sin(a) * radius * 0.35), radius * 0.22,
             QColor(250, 220, 60));
    }
}

void StageEffects::dustCloud(QPainter& p, const QRectF& area, int frame)
{
    p.setPen(QPen(kInk, area.height() * 0.012));
    // Each of sixteen puffs uses three scatter slots: x in the middle 80% of the area, y in the
    // middle half, and radius 0.18 to 0.32 of the height.
    for (int k = 0; k < 16; ++k) {
        const double x = area.left() + area.width() * (0.1 + 0.8 * scatter(frame, k));
        const double y = area.top() + area.height() * (0.25 + 0.5 * scatter(frame, k + 50));
        const double r = area.height() * (0.18 + 0.14 * scatter(frame, k + 100));
        p.setBrush(QColor(232, 220, 196));
        p.drawEllipse(QPointF(x, y), r, r * 0.85);
    }
    // This unoutlined ellipse covers the puffs' inner outlines, so only the cloud's rim stays
    // inked.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 220, 196));
    p.drawEllipse(area.center(), area.width() * 0.4, area.height() * 0.3);
}

void StageEffects::fist(QPainter& p, QPointF centre, double radius, const QColor& skin, double angle)
{
    // angle is in degrees; save and restore keep the translate and rotate from reaching later
    // drawing.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(QPen(kInk, radius * 0.12));
    p.setBrush(skin);
    p.drawRoundedRect(QRectF(-radius, -radius * 0.8, radius * 2, radius * 1.6), radius * 0.5, radius * 0.5);
    for (int k = 1; k < 4; ++k) {
        const double x = radius * (0.25 + 0.25 * k) - radius * 0.2;
        p.drawLine(QPointF(x, -radius * 0.8), QPointF(x, -radius * 0.2));
    }
    p.restore();
}

void StageEffects::smoke(QPainter& p, QPointF base, double size, int frame)
{
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 4; ++k) {
        // Four puffs share one cycle a quarter apart; with whole non-negative frames rise is only
        // 0, 0.25, 0.5 or 0.75, so the loop repeats every 4 frames. At rise 0.5 a puff sits 1.1
        // size up, has radius 0.55 size and alpha 100.
        const double rise = std::fmod(frame * 0.25 + k * 0.25, 1.0);
        const QPointF at = base + QPointF(std::sin(rise * 6 + k) * size * 0.3, -rise * size * 2.2);
        p.setBrush(QColor(90, 90, 90, int(200 * (1.0 - rise))));
        p.drawEllipse(at, size * (0.3 + rise * 0.5), size * (0.3 + rise * 0.5));
    }
}

void StageEffects::soundLines(QPainter& p, QPointF from, double angle, double length, int frame)
{
    p.setPen(QPen(QColor(250, 230, 90), length * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 3; ++k) {
        // Arcs at 0.4, 0.7 and 1.0 of length, all pushed out 0.15 on odd frames so they pulse. Qt
        // counts arc angles in sixteenths of a degree counter-clockwise, so the 60-degree span is
        // centred on angle turning clockwise on screen.
        const double r = length * (0.4 + 0.3 * k + 0.15 * (frame % 2));
        const QRectF arc(from.x() - r, from.y() - r, 2 * r, 2 * r);
        p.drawArc(arc, int((-angle - 30) * 16), 60 * 16);
    }
}

void StageEffects::waterStream(QPainter& p, QPointF from, QPointF to, double width, int frame)
{
    QPainterPath path(from);
    const QLineF line(from, to);
    const QPointF normal(-line.dy() / line.length(), line.dx() / line.length());
    const int steps = 12;
    for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps;
        const double wobble = std::sin(t * 10 + frame * 1.3) * width * 0.4;
        // Each of the 12 points wobbles sideways by up to 0.4 width, and the sign-flipped offset
        // lifts it by 1.5 width times sin(t·π), so the stream arches 1.5 width at its middle and
        // the arch is zero at both ends.
        path.lineTo(line.pointAt(t) + normal * wobble - QPointF(0, -std::sin(t * kPi) * width * -1.5));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 110, 200), width * 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor(140, 200, 250), width * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    drops(p, to, width * 3, frame);
}

void StageEffects::drops(QPainter& p, QPointF centre, double spread, int frame)
{
    p.setPen(QPen(QColor(30, 80, 160), spread * 0.05));
    p.setBrush(QColor(120, 190, 250));
    for (int k = 0; k < 7; ++k) {
        // A drop's angle comes from slot k, and its distance, 0.3 to 1.0 of spread, comes from
        // slot k + 20.
        const double a = scatter(frame, k) * 2 * kPi;
        const double r = spread * (0.3 + 0.7 * scatter(frame, k + 20));
        const QPointF at = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
        p.drawEllipse(at, spread * 0.09, spread * 0.13);
    }
}

void StageEffects::hole(QPainter& p, QPointF centre, double radius)
{
    p.setPen(QPen(QColor(10, 10, 14), radius * 0.12));
    // Six cracks 60 degrees apart, turned by 0.3 radians and twice the radius long; the hole is
    // drawn afterwards so its fill covers their inner halves.
    for (int k = 0; k < 6; ++k) {
        const double a = k * kPi / 3 + 0.3;
        p.drawLine(centre, centre + QPointF(std::cos(a), std::sin(a)) * radius * 2.0);
    }
    p.setPen(QPen(QColor(120, 120, 130), radius * 0.15));
    p.setBrush(QColor(5, 5, 8));
    p.drawEllipse(centre, radius, radius);
}

void StageEffects::flash(QPainter& p, QPointF centre, double radius)
{
    star(p, centre, radius, QColor(255, 200, 40));
    star(p, centre, radius * 0.55, QColor(255, 250, 200));
}

void StageEffects::springGlove(QPainter& p, QPointF from, QPointF to, double size)
{
    const QLineF line(from, to);
    // Dividing by at least 1 avoids a zero division when the ends coincide; the normal is then
    // shorter than unit length whenever the ends lie less than 1 apart.
    const QPointF normal(-line.dy() / std::max(1.0, line.length()), line.dx() / std::max(1.0, line.length()));
    QPolygonF spring;
    const int turns = 14;
    for (int k = 0; k <= turns; ++k) {
        spring << line.pointAt(double(k) / turns) + normal * ((k % 2 == 0) ? -size * 0.3 : size * 0.3);
    }
    p.setPen(QPen(QColor(120, 120, 130), size * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(spring);
    p.setPen(QPen(kInk, size * 0.08));
    p.setBrush(QColor(220, 30, 36));
    p.drawEllipse(to, size, size * 1.05);
    p.drawEllipse(to + QPointF(0, -size * 0.7), size * 0.45, size * 0.4);
}

void StageEffects::word(QPainter& p, QPointF centre, double size, const QString& text, const QColor& colour)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(size)));
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(centre - bounds.center());
    p.setPen(QPen(kInk, size * 0.08));
    p.setBrush(colour);
    p.drawPath(path);
}

} // namespace assetgen
