/*
 * Draws the label's text as a painter path, outlined and then filled, instead of using QLabel's
 * own painting. drawnFont picks the size again at each paint, so a longer text or a smaller label
 * shrinks the heading without changing the label's stored font.
 */
#include "recording/sharing/ksxborderlabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

KsxBorderLabel::KsxBorderLabel(const QRect& frame, QWidget* parent) : QLabel(parent)
{
    setGeometry(frame);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(32);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont KsxBorderLabel::drawnFont() const
{
    constexpr double kMinimumSize = 10;
    QFont f = font();
    // The outline's full width comes off each dimension, since the stroke reaches half of it past
    // the glyphs on every side.
    const double roomWidth = width() - kOutlineWidth;
    const double roomHeight = height() - kOutlineWidth;
    // Shrinks in half-point steps from the 32-point font set in the constructor; at 10 points the
    // loop stops even if the text still overflows.
    while (f.pointSizeF() > kMinimumSize) {
        const QFontMetricsF metrics(f);
        if (metrics.horizontalAdvance(text()) <= roomWidth && metrics.height() <= roomHeight) {
            break;
        }
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

void KsxBorderLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont drawn = drawnFont();
    const QFontMetricsF metrics(drawn);
    const double x = (width() - metrics.horizontalAdvance(text())) / 2;
    // Sets the baseline so the span from ascent to descent sits centred in the label's height.
    const double y = (height() + metrics.ascent() - metrics.descent()) / 2;
    QPainterPath path;
    path.addText(QPointF(x, y), drawn, text());
    // The outline first, then the white text over its inner half.
    p.strokePath(path, QPen(kOutline, kOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, Qt::white);
}
