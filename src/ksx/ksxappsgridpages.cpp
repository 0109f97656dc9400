/*
 * Turns the document's groups into display pages and picks the page to open first. The pages are
 * cached until clear() is called or the phone changes between portrait and landscape. Both public
 * reads call prepareGroupsIfNeeded first, so the home page always indexes the current pages.
 */
#include "ksx/ksxappsgridpages.h"

#include "ksx/ksxappsgridaddresses.h"
#include "ksx/ksxappsgriditem.h"

#include <QString>

#include "platform/ui/application.h"
#include "platform/ui/device.h"

#include <cstddef>

const std::vector<KsxAppsGridGroupPtr>&
KsxAppsGridPages::appsGridGroupsPreordered(const std::vector<KsxAppsGridGroupPtr>& groups)
{
    prepareGroupsIfNeeded(groups);
    return m_appsGridGroupsPreordered;
}

int KsxAppsGridPages::homeGroup(const std::vector<KsxAppsGridGroupPtr>& groups)
{
    prepareGroupsIfNeeded(groups);
    return m_homeGroup;
}

void KsxAppsGridPages::prepareGroupsIfNeeded(const std::vector<KsxAppsGridGroupPtr>& groups)
{
    const int orientation = platform::Application::shared().statusBarOrientation();
    // Tablets always count as portrait, so turning a tablet never rebuilds the pages.
    const bool landscape = !platform::Device::isTablet() && (orientation == 3 || orientation == 4);
    // An empty page list is always rebuilt, which includes the case where the groups yield no
    // pages.
    if (!m_appsGridGroupsPreordered.empty() && landscape == m_pagesLandscape)
        return;
    m_appsGridGroupsPreordered.clear();
    m_pagesLandscape = landscape;
    const std::size_t pageSize = landscape ? 8 : 9;
    for (const auto& group : groups) {
        // A group that fits on one page is kept as it is, hidden items included. Longer groups are
        // cut and their hidden items skipped. Example: 20 visible items in portrait make pages of
        // 9, 9 and 2. A long group whose items are all hidden yields no page.
        if (group->appsGridItems().size() <= pageSize) {
            m_appsGridGroupsPreordered.push_back(group);
            continue;
        }
        KsxAppsGridGroupPtr page;
        for (const auto& item : group->appsGridItems()) {
            if (item->isAppHidden())
                continue;
            if (!page || page->appsGridItems().size() == pageSize) {
                // Each page is a new group made from the original, so the pages are separate from
                // the source group.
                page = KsxAppsGridGroup::initWithKsxAppsGridGroup(*group);
                m_appsGridGroupsPreordered.push_back(page);
            }
            page->addAppsGridItem(item);
        }
    }
    computeHomeGroup();
}

void KsxAppsGridPages::computeHomeGroup()
{
    // Returns the index of the first page holding a matching item, or -1 when none matches.
    auto findPage = [this](auto matches) {
        for (std::size_t i = 0; i < m_appsGridGroupsPreordered.size(); ++i) {
            for (const auto& item : m_appsGridGroupsPreordered[i]->appsGridItems()) {
                if (matches(*item))
                    return static_cast<int>(i);
            }
        }
        return -1;
    };
    int home = findPage([](const KsxAppsGridItem& item) { return item.isThisAppItem(); });
    if (home < 0 && !platform::Device::isTablet() && KsxAppsGridAddresses::isIPad()) {
        const QString tabletEdition = KsxAppsGridItem::getAppURLScheme() + QStringLiteral("ipad");
        // The tablet edition's id is this app's scheme plus "ipad"; for example, the scheme
        // "ksxnews" looks for "ksxnewsipad".
        home = findPage([&](const KsxAppsGridItem& item) { return item.appId() == tabletEdition; });
    }
    m_homeGroup = home < 0 ? 0 : home;
}
