#pragma once

#include "ksx/ksxappsgridgroup.h"

#include <memory>
#include <vector>

using KsxAppsGridGroupPtr = std::shared_ptr<KsxAppsGridGroup>;

// The pages the grid screens show, made from the document's groups: a group longer than a page
// (nine apps, eight on a phone in landscape) is cut into pages of its visible apps. Rebuilt on
// demand after each parse and when the phone turns. Main thread only.
class KsxAppsGridPages
{
  public:
    // Forgets the pages; the next read builds them from the groups it is given.
    void clear() { m_appsGridGroupsPreordered.clear(); }
    [[nodiscard]] const std::vector<KsxAppsGridGroupPtr>&
    appsGridGroupsPreordered(const std::vector<KsxAppsGridGroupPtr>& groups);
    // The first page that holds this app's own item (its tablet edition's on a phone-sized run
    // on a tablet model), page 0 when none.
    [[nodiscard]] int homeGroup(const std::vector<KsxAppsGridGroupPtr>& groups);
    // The home page as last computed, without preparing the pages.
    [[nodiscard]] int lastHomeGroup() const { return m_homeGroup; }

  private:
    void prepareGroupsIfNeeded(const std::vector<KsxAppsGridGroupPtr>& groups);
    void computeHomeGroup();

    std::vector<KsxAppsGridGroupPtr> m_appsGridGroupsPreordered;
    bool m_pagesLandscape = false;
    int m_homeGroup = 0;
};
