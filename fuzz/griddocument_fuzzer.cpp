// The grid document: any text the server (or a damaged "Grid2.json") gives is parsed, paged and
// read back without a crash, fresh or cached, on the phone's and the tablet's layouts.
#include "fuzzsupport.h"

#include "platform/foundation/sharedinstance.h"
#include "platform/ui/device.h"
#include "promo/appsgridnews.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the situation, the rest is the document.
    const uint8_t flags = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    platform::Device::setKind((flags & 1) ? platform::DeviceKind::Phone : platform::DeviceKind::Tablet);
    // The program's grid, installed once as the launch installs it.
    static AppsGridNews* const grid = [] {
        auto* installed = new AppsGridNews;
        platform::SharedInstance<KsxAppsGrid>::exchange(installed);
        return installed;
    }();
    (void)grid->updateAppsGridWithJSONStr(text, (flags & 2) != 0);
    for (int page = -1; page < grid->getGroupCount() + 1; ++page)
        (void)grid->getGridItemsForPage(page);
    for (int page = 0; page < grid->getGroupCount(); ++page)
        (void)grid->appsGridGroupForPage(page);
    for (const auto& item : grid->allGridItems()) {
        (void)item->getLongAppTitle();
        (void)item->isFreeApp();
        (void)item->isThisAppItem();
    }
    (void)grid->homeGroup();
    (void)grid->arePushNotificationsEnabled();
    return 0;
}
