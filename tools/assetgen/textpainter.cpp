/*
 * Draws bold, centred, possibly multi-line text by building each line as a path, merging the paths
 * and filling them in one call with no outline.
 */
#include "textpainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

namespace assetgen {

void TextPainter::drawCentred(QPainter& p, const QRectF& box, const QString& text, double pixelSize,
                              const QColor& colour)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(pixelSize)));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const double lineHeight = pixelSize * 1.2;
    // Lines are 1.2 × pixelSize apart and centred as a block: three lines at size 20 put the first
    // line's centre 24 above the box centre.
    const double firstCentre = box.center().y() - lineHeight * (lines.size() - 1) / 2.0;
    QPainterPath all;
    for (int i = 0; i < lines.size(); ++i) {
        QPainterPath line;
        line.addText(0, 0, font, lines[i]);
        // Centre on the ink of capitals rather than the path's bounds, so lines sit evenly.
        const double width = line.boundingRect().width();
        line.translate(box.center().x() - line.boundingRect().left() - width / 2.0,
                       firstCentre + i * lineHeight + pixelSize * 0.36);
        all.addPath(line);
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(all);
    p.restore();
}

} // namespace assetgen
