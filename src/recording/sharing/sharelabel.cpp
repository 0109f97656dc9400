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

void ShareLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    int flags = int(alignment());
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    } else {
        // One line shrinks until it fits.
        while (f.pointSizeF() > kMinimumFontSize && QFontMetricsF(f).horizontalAdvance(text()) > width()) {
            f.setPointSizeF(f.pointSizeF() - 0.5);
        }
    }
    p.setFont(f);
    // A soft shadow: the text in translucent black around one point below.
    p.setPen(QColor(0, 0, 0, 70));
    for (const QPoint d : {QPoint(-1, 1), QPoint(1, 1), QPoint(0, 2), QPoint(0, 0)}) {
        p.drawText(rect().translated(d), flags, text());
    }
    p.setPen(QColor(0, 0, 0, 204));
    p.drawText(rect().translated(0, 1), flags, text());
    p.setPen(Qt::white);
    p.drawText(rect(), flags, text());
}
