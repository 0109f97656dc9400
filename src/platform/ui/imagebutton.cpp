#include "platform/ui/imagebutton.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab, which marks it, and pressed by Space or Return; a click leaves the focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ImageButton::setImage(const QImage& image)
{
    m_image = image;
    m_drawn = ScaledImageCache::drawable(image);
    m_pressedImage = QImage();
    m_scaled.clear();
    m_scaledPressed.clear();
    update();
}

const QImage& ImageButton::pressedImage()
{
    if (m_pressedImage.isNull() && !m_image.isNull()) {
        // Darkened where the picture is, and only there: a round button stays round.
        m_pressedImage = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&m_pressedImage);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(m_pressedImage.rect(), QColor(0, 0, 0, 60));
    }
    return m_pressedImage;
}

void ImageButton::setAspectFit(bool fit)
{
    m_aspectFit = fit;
    update();
}

void ImageButton::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (!m_image.isNull()) {
        QRectF target = rect();
        if (m_aspectFit) {
            const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            target =
                QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        }
        // Kept scaled to the window's pixels: the stage repaints a button under every change of
        // the frames around it, and scaling its picture smoothly each time costs far more than
        // copying it.
        const bool down = isDown();
        const QImage& shown = down ? pressedImage() : m_drawn;
        if (!(down ? m_scaledPressed : m_scaled).draw(p, shown, target, event->region())) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, shown);
        }
    } else if (isDown()) {
        p.fillRect(rect(), QColor(0, 0, 0, 60));
    }
    if (!text().isEmpty()) {
        p.setPen(m_titleColor);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace platform
