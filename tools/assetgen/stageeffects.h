/*
 * Declares static helpers, each painting one cartoon effect straight into the given QPainter with
 * no state kept between calls; the animated ones take a frame number and paint the same picture
 * for the same frame.
 */
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace assetgen {

// Cartoon effects drawn over the stage, in whatever coordinates the painter is set to.
class StageEffects
{
  public:
    static void stars(QPainter& p, QPointF centre, double radius, int frame);
    static void star(QPainter& p, QPointF centre, double radius, const QColor& colour);
    static void dustCloud(QPainter& p, const QRectF& area, int frame);
    static void fist(QPainter& p, QPointF centre, double radius, const QColor& skin, double angle);
    static void smoke(QPainter& p, QPointF base, double size, int frame);
    // angle is in degrees, a direction measured clockwise on screen; length sets the outer arc's
    // radius.
    static void soundLines(QPainter& p, QPointF from, double angle, double length, int frame);
    static void waterStream(QPainter& p, QPointF from, QPointF to, double width, int frame);
    static void drops(QPainter& p, QPointF centre, double spread, int frame);
    static void hole(QPainter& p, QPointF centre, double radius);
    static void flash(QPainter& p, QPointF centre, double radius);
    static void springGlove(QPainter& p, QPointF from, QPointF to, double size);
    static void word(QPainter& p, QPointF centre, double size, const QString& text, const QColor& colour);
};

} // namespace assetgen
