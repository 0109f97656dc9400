#include "stage/verticallyalignedlabel.h"

VerticallyAlignedLabel::VerticallyAlignedLabel(QWidget* parent) : QLabel(parent)
{
    setVerticalAlignment(1);
}

void VerticallyAlignedLabel::setVerticalAlignment(int alignment)
{
    m_verticalAlignment = alignment;
    const Qt::Alignment v = alignment == 0   ? Qt::AlignTop
                            : alignment == 2 ? Qt::AlignBottom
                                             : Qt::AlignVCenter;
    setAlignment((this->alignment() & Qt::AlignHorizontal_Mask) | v);
    update();
}

QRectF VerticallyAlignedLabel::textRectForBounds(const QRectF& bounds, qreal textHeight) const
{
    qreal y = bounds.y() + (bounds.height() - textHeight) / 2;
    if (m_verticalAlignment == 0) {
        y = bounds.y();
    } else if (m_verticalAlignment == 2) {
        y = bounds.y() + bounds.height() - textHeight;
    }
    return QRectF(bounds.x(), y, bounds.width(), textHeight);
}
