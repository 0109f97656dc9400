#pragma once

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgriditemview.h"

#include <QList>
#include <QWidget>

class QLabel;
class KsxAppsGridRowCell;

// What a page asks of the grid screen.
class KsxAppsGridPageDelegate
{
  public:
    virtual ~KsxAppsGridPageDelegate() = default;
    virtual void closeGridView() {}
};

// One page of the apps grid: its group's title and rows of icons. It also writes the
// tell-a-friend mail for an app.
class KsxAppsGridTableViewController : public QWidget, public KsxAppsGridItemViewDelegate
{
    Q_OBJECT

  public:
    KsxAppsGridTableViewController(int page, const KsxAppsGridGroupPtr& group, bool isIpad,
                                   QWidget* parent = nullptr);

    void setDelegate(KsxAppsGridPageDelegate* delegate) { m_delegate = delegate; }
    void closeGridView() override;
    bool sendTellAFriendEmail(const KsxAppsGridItemPtr& item) override;

    [[nodiscard]] const std::vector<KsxAppsGridItemPtr>& gridItems() const { return m_gridItems; }
    [[nodiscard]] int rowItems() const { return m_rowItems; }
    [[nodiscard]] int numberOfRows() const;
    [[nodiscard]] const QList<KsxAppsGridRowCell*>& rows() const { return m_rows; }
    [[nodiscard]] QLabel* titleLabel() const { return m_lblTitle; }
    [[nodiscard]] int page() const { return m_page; }

    // The tell-a-friend mail's HTML body: the promo text when the grid has one, else the app's
    // name and store link. The name, link and icon address are escaped; the promo text is HTML
    // by design.
    [[nodiscard]] static QString tellAFriendBody(const KsxAppsGridItem& item, const QString& iconUrl,
                                                 const QString& promoHTML);

  private:
    int m_page;
    bool m_isIpad;
    bool m_isHorizontalUI;
    int m_rowItems;
    std::vector<KsxAppsGridItemPtr> m_gridItems;
    QLabel* m_lblTitle = nullptr;
    QWidget* m_tableView = nullptr;
    QList<KsxAppsGridRowCell*> m_rows;
    KsxAppsGridPageDelegate* m_delegate = nullptr;
};
