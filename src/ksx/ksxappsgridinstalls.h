#pragma once

#include "ksx/ksxappsgriditem.h"

#include <QStringList>

#include <memory>
#include <set>
#include <vector>

// The maker's apps known to be installed on this device, always including this application.
// The set only grows; it is kept in "GridApps.json" (Documents), a property list {"ias": [...]},
// and sent as the body of the requests for promotional content. Main thread only.
class KsxAppsGridInstalls
{
  public:
    KsxAppsGridInstalls();

    // The installed record (platform::SharedInstance<KsxAppsGridInstalls>); null until the
    // launch (or a test) installs one beside the grid.
    [[nodiscard]] static KsxAppsGridInstalls* sharedInstalls();
    [[nodiscard]] static QString dataFilePath();

    void loadInstalledApps();
    void saveInstalledApps() const;
    [[nodiscard]] QStringList getInstalledAppsArray() const;
    // "ia=" followed by the ids joined with ",".
    [[nodiscard]] QString requestBody() const;
    // Adds the apps the server counts as installed and those the system can open. A newly found
    // install asks the shared grid for a fresh document, a few times per process at most.
    void
    updateInstalledAppsFromDeviceAndWithGridApps(const std::vector<std::shared_ptr<KsxAppsGridItem>>& items);
    void updateInstalledAppsFromDeviceGrid();

  private:
    std::set<QString> m_installedApps;
};
