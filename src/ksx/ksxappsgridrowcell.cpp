/*
 * Lays out one row's item views side by side at a fixed column width and gives each view its item,
 * or none.
 */
#include "ksxappsgridrowcell.h"

KsxAppsGridRowCell::KsxAppsGridRowCell(KsxAppsGridItemViewDelegate* delegate, bool horizontal, bool isIpad,
                                       QWidget* parent)
    : QWidget(parent), m_itemsPerRow(horizontal ? 4 : 3)
{
    // Four landscape columns of 100.5 fill 402 px, and three portrait columns of 94 fill 282 px.
    // Positions are truncated, so the third landscape view starts at 201.
    const double column = isIpad ? 180 : (horizontal ? 100.5 : 94);
    const int height = heightForRow(isIpad);
    for (int i = 0; i < m_itemsPerRow; ++i) {
        auto* view = new KsxAppsGridItemView(
            QRect(static_cast<int>(column * i), 0, static_cast<int>(column), height), isIpad, this);
        view->setDelegate(delegate);
        m_itemViews.append(view);
    }
}

void KsxAppsGridRowCell::setItems(const std::vector<KsxAppsGridItemPtr>& items)
{
    // Slots past the end of items get nullptr, which hides those views.
    for (int i = 0; i < m_itemViews.size(); ++i)
        m_itemViews[i]->setGridItem(
            static_cast<std::size_t>(i) < items.size() ? items[static_cast<std::size_t>(i)] : nullptr);
}
