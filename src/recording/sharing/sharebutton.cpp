/*
 * Paints a button of fixed size from its background picture, with an optional icon view at the
 * left and a title centred in the room the insets leave. The title's point size is worked out
 * again at each paint, shrinking from the device's base size until the text fits titleRect.
 * Drawing uses that same rectangle, so what is measured matches what is drawn.
 */
#include "recording/sharing/sharebutton.h"

#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/shareart.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// Floor for the shrinking loop; a title still too wide at this size is drawn at this size anyway.
constexpr double kMinimumTitleSize = 8;
constexpr int kIconLeft = 10;

// The title never touches the button's rounded ends.
int titlePadding()
{
    return platform::Device::isTablet() ? 14 : 10;
}

double titleBaseSize()
{
    return platform::Device::isTablet() ? 24 : 18;
}
} // namespace

ShareButton::ShareButton(QWidget* parent) : QAbstractButton(parent) {}

ShareButton* ShareButton::buttonWithText(const QString& text, const QString& icon, QPoint topLeft,
                                         QWidget* parent)
{
    auto* button = new ShareButton(parent);
    button->m_background =
        shareArt(QStringLiteral("shareButtonIpad.png"), QStringLiteral("shareButtonLandscape.png"));
    button->setGeometry(QRect(topLeft, button->m_background.size()));
    const QImage iconImage(platform::Paths::bundlePath(icon));
    // The icon path is resolved before the empty check; an empty name or an unreadable picture
    // leaves the insets at zero, so the title gets the button's full width.
    if (!icon.isEmpty() && !iconImage.isNull()) {
        auto* view = new platform::ImageView(button);
        view->setObjectName(QStringLiteral("shareButtonIcon"));
        view->setImage(iconImage);
        view->setGeometry(kIconLeft, (button->height() - iconImage.height()) / 2, iconImage.width(),
                          iconImage.height());
        // Clicks on the icon go through to the button, not to the child view.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The same inset on both sides keeps the title centred on the button rather than in the
        // room right of the icon; a 30-point icon gives 40-point insets on each side.
        button->m_insets = QMargins(iconImage.width() + kIconLeft, 0, iconImage.width() + kIconLeft, 0);
    }
    button->setText(text);
    return button;
}

QRect ShareButton::titleRect() const
{
    return rect().marginsRemoved(m_insets).adjusted(titlePadding(), 0, -titlePadding(), 0);
}

double ShareButton::titlePointSize() const
{
    QFont font = this->font();
    font.setBold(true);
    const double width = titleRect().width();
    double size = titleBaseSize();
    // Half-point steps; the loop stops at the floor without measuring it, so the result can be 8
    // while the text is still wider.
    while (size > kMinimumTitleSize) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(text()) <= width) {
            break;
        }
        size -= 0.5;
    }
    return size;
}

void ShareButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(rect(), m_background);
    if (isDown()) {
        // When pressed, the whole picture is darkened with black at alpha 40.
        p.fillRect(rect(), QColor(0, 0, 0, 40));
    }
    QFont font = this->font();
    font.setBold(true);
    font.setPointSizeF(titlePointSize());
    p.setFont(font);
    const QRect box = titleRect();
    // The title's shadow: white when resting, dark grey when pressed, one point down.
    p.setPen(isDown() ? QColor(80, 80, 80) : QColor(Qt::white));
    p.drawText(box.translated(0, 1), Qt::AlignCenter, text());
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text());
}
