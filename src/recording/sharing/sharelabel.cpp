/*
 * Paints white bold text over a layered black shadow, in a font that drawnFont shrinks from 18
 * points until the text, wrapped if the label wraps, fits above a two-point strip kept for the
 * shadow. Measuring and drawing use the same alignment and wrap flags, so the fit that is measured
 * is the one drawn.
 */
#include "recording/sharing/sharelabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace {
constexpr double kFontSize = 18;
constexpr double kMinimumFontSize = 8;
} // namespace

ShareLabel::ShareLabel(const QRect& frame, QWidget* parent) : QLabel(parent)
{
    setGeometry(frame);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(kFontSize);
    setFont(f);
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont ShareLabel::drawnFont() const
{
    QFont f = font();
    const int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    // Room for the shadow two points below.
    const QRectF room = QRectF(rect()).adjusted(0, 0, 0, -2);
    // Half-point steps; at 8 points the loop stops whether or not the text fits.
    while (f.pointSizeF() > kMinimumFontSize) {
        const QRectF needed = QFontMetricsF(f).boundingRect(room, flags, text());
        if (needed.width() <= room.width() && needed.height() <= room.height()) {
            break;
        }
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

void ShareLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = drawnFont();
    int flags = int(alignment());
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    p.setFont(f);
    // A soft shadow: the text in translucent black around one point below.
    p.setPen(QColor(0, 0, 0, 70));
    // Four passes at alpha 70 overlap into a blurred edge, and the darker pass one point down
    // follows.
    for (const QPoint d : {QPoint(-1, 1), QPoint(1, 1), QPoint(0, 2), QPoint(0, 0)}) {
        p.drawText(rect().translated(d), flags, text());
    }
    p.setPen(QColor(0, 0, 0, 204));
    p.drawText(rect().translated(0, 1), flags, text());
    p.setPen(Qt::white);
    p.drawText(rect(), flags, text());
}
