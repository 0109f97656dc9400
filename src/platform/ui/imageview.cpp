#include "platform/ui/imageview.h"

#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageView::setImage(const QImage& image)
{
    ++m_changes;
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull()) {
        return; // the same picture again: nothing to draw
    }
    m_image = image;
    // Decoded frames come as 24-bit pixels, which the painter would convert at every draw,
    // scaled: convert once here to a format it draws directly.
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        m_drawn = image;
    } else {
        m_drawn = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32);
    }
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (m_drawn.isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target = rect();
    if (m_mode == ContentMode::AspectFit) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        target =
            QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    }
    p.drawImage(target, m_drawn);
}

} // namespace platform
