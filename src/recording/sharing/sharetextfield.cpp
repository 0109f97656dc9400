#include "recording/sharing/sharetextfield.h"

#include "platform/foundation/paths.h"

#include <QPainter>

namespace {
constexpr double kFontSize = 16;
const QColor kText = QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1.0f);
} // namespace

// Loads the background picture at construction and takes its size. Painting draws the picture
// first and then lets the line edit draw its text and cursor over a transparent base.
ShareTextField::ShareTextField(const QString& image, QPoint topLeft, QWidget* parent)
    : QLineEdit(parent), m_background(platform::Paths::bundlePath(image))
{
    setGeometry(QRect(topLeft, m_background.size()));
    QFont f = font();
    f.setPointSizeF(kFontSize);
    setFont(f);
    setFrame(false);
    setTextMargins(10, 0, 10, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, kText);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, kText.darker(160));
    setPalette(pal);
}

void ShareTextField::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        // The painter is scoped so it ends before the base paint, which opens its own painter on
        // the same widget.
        p.drawImage(rect(), m_background);
    }
    QLineEdit::paintEvent(event);
}
