/*
 * Draws the focus ring as two nested rounded outlines, dark then yellow, and never takes mouse
 * clicks or focus.
 */
#include "platform/ui/focusmark.h"

#include <QPainter>

namespace platform {

FocusMark::FocusMark(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Inset by half a line because the pen straddles the path, so the dark line fills the
    // outermost kLine pixels.
    const QRectF outer = QRectF(rect()).adjusted(kLine / 2.0, kLine / 2.0, -kLine / 2.0, -kLine / 2.0);
    p.setPen(QPen(QColor(0, 0, 0, 220), kLine));
    p.drawRoundedRect(outer, 4, 4);
    p.setPen(QPen(QColor(255, 214, 0), kLine));
    p.drawRoundedRect(outer.adjusted(kLine, kLine, -kLine, -kLine), 3, 3);
}

} // namespace platform
