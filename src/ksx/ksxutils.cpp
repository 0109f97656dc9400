/*
 * Thin wrappers over the platform's screen scale and standard folders, plus a check of an image's
 * pixel ratio.
 */
#include "ksx/ksxutils.h"

#include "platform/foundation/paths.h"
#include "platform/ui/device.h"

bool KsxUtils::isRetinaDisplay()
{
    // Only a scale of exactly 2.0 counts as retina; a 3.0 screen does not.
    return platform::Device::scale() == 2.0;
}

bool KsxUtils::isRetinaImage(const QImage& image)
{
    return image.devicePixelRatio() == 2.0;
}

QString KsxUtils::documentsPath(const QString& name)
{
    return platform::Paths::documentsPath(name);
}

QString KsxUtils::cachesPath(const QString& name)
{
    return platform::Paths::cachesPath(name);
}

QString KsxUtils::tempPath(const QString& name)
{
    return platform::Paths::temporaryPath(name);
}
