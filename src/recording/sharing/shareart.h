#pragma once

#include "platform/foundation/paths.h"
#include "platform/ui/device.h"

#include <QImage>
#include <QString>

// A picture of the share screens from the bundle: the tablet's or the phone's variant.
inline QImage shareArt(const QString& tablet, const QString& phone)
{
    return QImage(platform::Paths::bundlePath(platform::Device::isTablet() ? tablet : phone));
}
