/*
 * Each helper adds a child image view sized to its art and centred on the panel's current size, so
 * both must run after the panel has its frame.
 */
#include "recording/sharing/facebookpanel.h"

#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/sharing/shareart.h"

#include <QWidget>

namespace facebookpanel {

// The same 540 by 620 tablet and 480 by 320 phone sizes as the converting view.
QRect frame()
{
    return platform::Device::isTablet() ? QRect(0, 0, 540, 620) : QRect(0, 0, 480, 320);
}

void addBackground(QWidget* panel)
{
    auto* background = new platform::ImageView(panel);
    const QImage image =
        shareArt(QStringLiteral("shareBackgroundIpad.png"), QStringLiteral("shareBackgroundLandscape.png"));
    background->setImage(image);
    background->setGeometry((panel->width() - image.width()) / 2, (panel->height() - image.height()) / 2,
                            image.width(), image.height());
}

void addLogo(QWidget* panel)
{
    auto* logo = new platform::ImageView(panel);
    logo->setObjectName(QStringLiteral("facebookLogo"));
    const QImage image =
        shareArt(QStringLiteral("poweredByFBLogoIpad.png"), QStringLiteral("poweredByFacebook.png"));
    logo->setImage(image);
    // With a 200 by 40 logo on a phone, x is 140 and y is 40, so its middle is at 60.
    logo->setGeometry((panel->width() - image.width()) / 2, 60 - image.height() / 2, image.width(),
                      image.height());
}

} // namespace facebookpanel
