#include "recording/sharing/ksxborderlabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

KsxBorderLabel::KsxBorderLabel(const QRect& frame, QWidget* parent) : QLabel(parent)
{
    setGeometry(frame);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(32);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
}

void KsxBorderLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double x = (width() - metrics.horizontalAdvance(text())) / 2;
    const double y = (height() + metrics.ascent() - metrics.descent()) / 2;
    QPainterPath path;
    path.addText(QPointF(x, y), font(), text());
    // The outline first, then the white text over its inner half.
    p.strokePath(path, QPen(kOutline, kOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, Qt::white);
}
