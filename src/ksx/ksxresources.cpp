#include "ksx/ksxresources.h"

#include "platform/foundation/paths.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

QImage KsxResources::image(const QString& name)
{
    return QImage(platform::Paths::bundlePath(QStringLiteral("KsxResources.bundle/images/") + name));
}

QImage KsxResources::roundedImage(const QImage& image, QSize size, double radius)
{
    if (image.isNull())
        return image;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRect(QPoint(0, 0), size), image);
    return out;
}

void KsxResources::styleShadowedLabel(QLabel* label, const QColor& colour, const QColor& shadow)
{
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    auto* effect = new QGraphicsDropShadowEffect(label);
    effect->setColor(shadow);
    effect->setOffset(1, 1);
    effect->setBlurRadius(0);
    label->setGraphicsEffect(effect);
}
