/*
 * A label that paints its text itself so that it sits at the top, the middle or the bottom of its
 * bounds. Setting the alignment stores it and schedules a repaint. The paint measures the text
 * with the label's own flags and asks textRectForBounds where a text of that height goes.
 */
#include "stage/verticallyalignedlabel.h"

#include <QPainter>

VerticallyAlignedLabel::VerticallyAlignedLabel(QWidget* parent) : QLabel(parent)
{
    // The default is the middle, the same as the field's initial value.
    setVerticalAlignment(1);
}

void VerticallyAlignedLabel::setVerticalAlignment(int alignment)
{
    m_verticalAlignment = alignment;
    update();
}

QRectF VerticallyAlignedLabel::textRectForBounds(const QRectF& bounds, qreal textHeight) const
{
    // Bounds with y 10 and height 100 and a text 20 high give y 50 in the middle, 10 at the top
    // (0) and 90 at the bottom (2).
    qreal y = bounds.y() + (bounds.height() - textHeight) / 2;
    if (m_verticalAlignment == 0) {
        y = bounds.y();
    } else if (m_verticalAlignment == 2) {
        y = bounds.y() + bounds.height() - textHeight;
    }
    return QRectF(bounds.x(), y, bounds.width(), textHeight);
}

void VerticallyAlignedLabel::paintEvent(QPaintEvent* event)
{
    // Without text, QLabel paints as usual, for example a pixmap.
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRectF bounds = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    const int flags = int(horizontal) | (wordWrap() ? Qt::TextWordWrap : 0);
    // The height is measured with the same horizontal and wrap flags used to draw, so wrapped
    // lines count.
    const QRectF measured = painter.fontMetrics().boundingRect(bounds.toRect(), flags, text());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(textRectForBounds(bounds, measured.height()), flags, text());
}
