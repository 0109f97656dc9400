#include "recording/sharing/sharetextview.h"

namespace {
constexpr double kFontSize = 16;
} // namespace

// Sets up a frameless plain-text editor with a 16-point font, a transparent viewport and light
// grey text, so a picture behind it shows through.
ShareTextView::ShareTextView(const QRect& frame, QWidget* parent) : QPlainTextEdit(parent)
{
    setGeometry(frame);
    QFont f = font();
    f.setPointSizeF(kFontSize);
    setFont(f);
    setFrameStyle(QFrame::NoFrame);
    setViewportMargins(10, 6, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f));
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
}
