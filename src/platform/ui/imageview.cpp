#include "platform/ui/imageview.h"

#include "platform/ui/imagedifference.h"

#include <QPaintEvent>
#include <QPainter>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(const QImage& image)
{
    setImage(image, Likeness());
}

void ImageView::setImage(const QImage& image, const Likeness& likeness)
{
    ++m_changes;
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull()) {
        return; // the same picture again: nothing to draw
    }
    const QImage before = m_drawn;
    const qint64 beforeKey = m_image.cacheKey();
    const QRectF beforeTarget = targetRect();
    const Likeness beforeLikeness = m_likeness;
    m_image = image;
    m_likeness = likeness;
    m_drawn = ScaledImageCache::drawable(image);
    updateOpaque();
    if (m_drawn.isNull()) {
        m_scaled.clear(); // an emptied view lets its scaled pictures go
    }
    // Successive frames of an animation are whole pictures of the stage that differ in a
    // small part: only that part is drawn again, and nothing when they are the same.
    if (before.isNull() || m_drawn.isNull() || before.size() != m_drawn.size() ||
        before.format() != m_drawn.format() || targetRect() != beforeTarget) {
        m_scaled.invalidate(m_drawn.rect());
        update();
        return;
    }
    QRect changed;
    if (likeness.base != 0 && likeness.base == beforeLikeness.base) {
        changed = likeness.differsIn.united(beforeLikeness.differsIn);
    } else if (likeness.base != 0 && likeness.base == beforeKey) {
        changed = likeness.differsIn; // the next frame of a clip
    } else {
        changed = differingRect(before, m_drawn);
    }
    if (!changed.isEmpty()) {
        m_scaled.invalidate(changed);
        update(toWidget(changed));
    }
}

QRectF ImageView::targetRect() const
{
    if (m_image.isNull()) {
        return {};
    }
    if (m_mode == ContentMode::ScaleToFill) {
        return rect();
    }
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
}

QRect ImageView::toWidget(const QRect& pixels) const
{
    const QRectF target = targetRect();
    const double sx = target.width() / m_image.width();
    const double sy = target.height() / m_image.height();
    // Smooth scaling blends each drawn point from the picture's pixels around it, so a
    // changed pixel reaches one pixel further; a pixel more covers the rounding.
    const QRectF grown = QRectF(pixels).adjusted(-1, -1, 1, 1);
    const QRectF mapped(target.x() + grown.x() * sx, target.y() + grown.y() * sy, grown.width() * sx,
                        grown.height() * sy);
    return mapped.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    updateOpaque();
    update();
}

void ImageView::resizeEvent(QResizeEvent*)
{
    updateOpaque();
}

void ImageView::updateOpaque()
{
    // A picture without transparency that fills the view hides whatever lies behind it, so
    // Qt need not paint the views and backgrounds below at each frame. (Qt itself treats a
    // view with a graphics effect, such as a fade, as see-through.)
    const bool opaque = !m_drawn.isNull() && !m_drawn.hasAlphaChannel() && targetRect() == QRectF(rect());
    if (opaque != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    }
}

void ImageView::paintEvent(QPaintEvent* event)
{
    if (m_drawn.isNull()) {
        return;
    }
    QPainter p(this);
    const QRectF target = targetRect();
    if (!m_scaled.draw(p, m_drawn, target, event->region())) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_drawn);
    }
}

} // namespace platform
