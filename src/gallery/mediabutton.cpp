/*
 * Creates one image button from the phone or tablet answer image. It is placed at the given point
 * and sized to the image, or 90 by 36 when the image fails to load.
 */
#include "mediabutton.h"

#include "platform/foundation/paths.h"
#include "platform/ui/imagebutton.h"

platform::ImageButton* MediaButton::customMediaButtonAtPosition(QPoint position, bool isIpad, QWidget* parent)
{
    auto* button = new platform::ImageButton(parent);
    const QImage image(platform::Paths::bundlePath(isIpad ? QStringLiteral("mediaOkButtonIpad.png")
                                                          : QStringLiteral("mediaOkButton.png")));
    button->setImage(image);
    button->setTitleColor(Qt::black);
    button->setGeometry(QRect(position, image.isNull() ? QSize(90, 36) : image.size()));
    return button;
}
