/*
 * Collects a frame's overlay events and supplies the blank-fill and draw-over helpers used to
 * compose frames.
 */
#include "recording/animlayeredimage.h"

#include <QPainter>

#include <algorithm>

void AnimLayeredImage::addLayeredImage(const AnimRecordingImage& image)
{
    if (m_layeredImages.empty()) {
        // Room for a few overlays is reserved on the first add only.
        m_layeredImages.reserve(5);
    }
    m_layeredImages.push_back(image);
}

bool AnimLayeredImage::hasLayers() const
{
    // Hide events (no picture) are kept in the list for layer order but do not count here.
    return std::any_of(m_layeredImages.begin(), m_layeredImages.end(),
                       [](const AnimRecordingImage& e) { return !e.isNullImage(); });
}

QImage AnimLayeredImage::makeBlankImage(const QColor& colour, QSize size)
{
    // A negative dimension becomes zero, which gives an empty image rather than an invalid size.
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QImage AnimLayeredImage::mergeImage(const QImage& a, const QImage& b, QPointF position, float alpha)
{
    if (a.isNull()) {
        return {};
    }
    // The copy is in premultiplied ARGB so `b` can be blended; parts of `b` outside `a` are
    // clipped.
    QImage out = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // Out-of-range alpha is clamped, so 1.5 draws fully opaque and -0.2 draws nothing.
    p.setOpacity(std::clamp(double(alpha), 0.0, 1.0));
    p.drawImage(position, b);
    p.end();
    return out;
}
