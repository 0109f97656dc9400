#pragma once

#include "ksx/ksxappsgrid.h"

#include <memory>

// The program's grid.
class AppsGridNews : public KsxAppsGrid
{
  public:
    static AppsGridNews* sharedAppsGridNews();
    // Replaces (or, with null, forgets) the shared grid; tests start from a fresh one.
    static void setSharedAppsGridNews(std::unique_ptr<AppsGridNews> grid);

    // "1024" on a tablet, "960" on a retina phone, "480" on a plain phone.
    [[nodiscard]] static QString getDisplayResolutionStr();
    [[nodiscard]] static bool isFirstPushNotificationRegistrationResponse();
};
