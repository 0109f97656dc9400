/*
 * Creates the close cross from its device picture and places it against the panel's right edge,
 * using only the panel's x and width in the parent's coordinates.
 */
#include "recording/sharing/shareclosebutton.h"

#include "platform/ui/device.h"
#include "recording/sharing/shareart.h"

ShareCloseButton* ShareCloseButton::buttonWithParentFrame(const QRect& panel, QWidget* parent)
{
    auto* button = new ShareCloseButton(parent);
    const QImage image = shareArt(QStringLiteral("mediaCloseIpad.png"), QStringLiteral("mediaClose.png"));
    button->setImage(image);
    const bool tablet = platform::Device::isTablet();
    const int x = panel.x() + panel.width() - image.width() + (tablet ? 0 : 4);
    button->setGeometry(x, tablet ? 0 : -2, image.width(), image.height());
    return button;
}
