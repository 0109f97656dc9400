/*
 * Returns the analytics key for the current device type, choosing it on each call.
 */
#include "ads/ksxflurryids.h"

#include "platform/ui/device.h"

QString KsxFlurryIds::getFlurryId()
{
    return platform::Device::isTablet() ? QStringLiteral("VCDESKTOPTABLET00001")
                                        : QStringLiteral("VCDESKTOPPHONE000001");
}
