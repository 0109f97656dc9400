#include "ksx/ksxresources.h"

#include "platform/foundation/paths.h"

#include <QEvent>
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

namespace {

// Draws a label's text over its shadow itself. A graphics effect would do the same, but the
// program's window draws the stage scaled through a graphics view, and an effect's picture is
// then cut at the wrong place: titles lost their first letter and their top.
class ShadowedText : public QObject
{
  public:
    ShadowedText(QLabel* label, const QColor& colour, const QColor& shadow)
        : QObject(label), m_label(label), m_colour(colour), m_shadow(shadow)
    {
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_label || event->type() != QEvent::Paint) {
            return false;
        }
        QPainter p(m_label);
        p.setFont(m_label->font());
        const int flags = int(m_label->alignment()) | (m_label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect area = m_label->contentsRect();
        p.setPen(m_shadow);
        p.drawText(area.translated(1, 1), flags, m_label->text());
        p.setPen(m_colour);
        p.drawText(area, flags, m_label->text());
        return true;
    }

  private:
    QLabel* m_label;
    QColor m_colour;
    QColor m_shadow;
};

} // namespace

void KsxResources::styleShadowedLabel(QLabel* label, const QColor& colour, const QColor& shadow)
{
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    label->installEventFilter(new ShadowedText(label, colour, shadow));
}
