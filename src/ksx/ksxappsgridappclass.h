#pragma once

#include "ksx/ksxappsgriditem.h"

// The editions (free and paid) of one app within a group, and which of them are installed.
class KsxAppsGridAppClass
{
  public:
    void setInstallStateForAppItem(const KsxAppsGridItem& item);
    [[nodiscard]] bool shouldShowAppInGrid(const KsxAppsGridItem& item) const;

    [[nodiscard]] bool freeAppInstalled() const { return m_freeAppInstalled; }
    [[nodiscard]] bool paidAppInstalled() const { return m_paidAppInstalled; }
    [[nodiscard]] bool thisAppClass() const { return m_thisAppClass; }

  private:
    bool m_freeAppInstalled = false;
    bool m_paidAppInstalled = false;
    bool m_thisAppClass = false;
};
