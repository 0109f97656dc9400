/*
 * Records whether the free and paid editions of one app class are installed and whether the class
 * holds this application's item, then decides an edition's visibility. setInstallStateForAppItem
 * must see every edition before shouldShowAppInGrid is asked.
 */
#include "ksx/ksxappsgridappclass.h"

void KsxAppsGridAppClass::setInstallStateForAppItem(const KsxAppsGridItem& item)
{
    const bool installed = item.isAppInstalled();
    if (item.isFreeApp())
        m_freeAppInstalled = installed;
    else
        m_paidAppInstalled = installed;
    if (item.isThisAppItem())
        m_thisAppClass = true;
}

bool KsxAppsGridAppClass::shouldShowAppInGrid(const KsxAppsGridItem& item) const
{
    if (item.isFreeApp())
        return !m_paidAppInstalled;
    // In this app's class, any installed edition shows the paid one.
    if (m_thisAppClass)
        return m_freeAppInstalled || m_paidAppInstalled;
    return m_paidAppInstalled;
}
