#include "promo/appsgridnews.h"

#include "ksx/ksxutils.h"
#include "platform/ui/device.h"

namespace {
std::unique_ptr<AppsGridNews>& sharedSlot()
{
    static std::unique_ptr<AppsGridNews> instance;
    return instance;
}
} // namespace

AppsGridNews* AppsGridNews::sharedAppsGridNews()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<AppsGridNews>();
    return slot.get();
}

void AppsGridNews::setSharedAppsGridNews(std::unique_ptr<AppsGridNews> grid)
{
    sharedSlot() = std::move(grid);
}

QString AppsGridNews::getDisplayResolutionStr()
{
    if (platform::Device::isTablet())
        return QStringLiteral("1024");
    return KsxUtils::isRetinaDisplay() ? QStringLiteral("960") : QStringLiteral("480");
}

bool AppsGridNews::isFirstPushNotificationRegistrationResponse()
{
    return false;
}
