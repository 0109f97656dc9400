#pragma once

#include "ksx/ksxappsgriditemview.h"

#include <QList>
#include <QWidget>

// One row of the grid's page: three icons, or four in the phone's landscape layout.
class KsxAppsGridRowCell : public QWidget
{
    Q_OBJECT

  public:
    KsxAppsGridRowCell(KsxAppsGridItemViewDelegate* delegate, bool horizontal, bool isIpad,
                       QWidget* parent = nullptr);

    // View i shows item i; views past the end are emptied and hidden.
    void setItems(const std::vector<KsxAppsGridItemPtr>& items);
    [[nodiscard]] const QList<KsxAppsGridItemView*>& itemViews() const { return m_itemViews; }
    [[nodiscard]] int itemsPerRow() const { return m_itemsPerRow; }
    [[nodiscard]] static int heightForRow(bool isIpad) { return isIpad ? 134 : 96; }

  private:
    QList<KsxAppsGridItemView*> m_itemViews;
    int m_itemsPerRow;
};
