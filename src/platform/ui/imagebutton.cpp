#include "platform/ui/imagebutton.h"

#include <QPainter>

namespace platform {

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void ImageButton::setAspectFit(bool fit)
{
    m_aspectFit = fit;
    update();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_image.isNull()) {
        QRectF target = rect();
        if (m_aspectFit) {
            const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            target =
                QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        }
        p.drawImage(target, m_image);
    }
    if (isDown()) {
        p.fillRect(rect(), QColor(0, 0, 0, 60));
    }
    if (!text().isEmpty()) {
        p.setPen(m_titleColor);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace platform
