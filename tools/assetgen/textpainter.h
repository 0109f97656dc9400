#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace assetgen {

// Bold text centred in a box, drawn as filled outlines rather than through the glyph cache, so
// the pixels never depend on which thread drew the same glyphs first.
class TextPainter
{
  public:
    static void drawCentred(QPainter& p, const QRectF& box, const QString& text, double pixelSize,
                            const QColor& colour);
};

} // namespace assetgen
