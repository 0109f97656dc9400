#pragma once

#include "ksx/ksxappsgridgroup.h"

#include <QWidget>

#include <memory>

class QLabel;
class KsxAsyncHttpRequest;
namespace platform {
class ImageButton;
class ImageView;
} // namespace platform

// What an icon asks of its page.
class KsxAppsGridItemViewDelegate
{
  public:
    virtual ~KsxAppsGridItemViewDelegate() = default;
    virtual void closeGridView() {}
    // Writes the tell-a-friend mail for the app; false when the page cannot.
    virtual bool sendTellAFriendEmail(const KsxAppsGridItemPtr& item) = 0;
};

// One app in the grid: its icon, its name, an installed badge and, when the grid offers it, a
// gift (or send) button.
class KsxAppsGridItemView : public QWidget
{
    Q_OBJECT

  public:
    KsxAppsGridItemView(const QRect& frame, bool isIpad, QWidget* parent = nullptr);

    void setGridItem(const KsxAppsGridItemPtr& item);
    [[nodiscard]] const KsxAppsGridItemPtr& gridItem() const { return m_gridItem; }
    void setDelegate(KsxAppsGridItemViewDelegate* delegate) { m_delegate = delegate; }

    void iconSelected();
    void giftIconSelected();
    bool openTellAFriendEMail();

    [[nodiscard]] platform::ImageButton* iconButton() const { return m_iconButton; }
    [[nodiscard]] platform::ImageButton* giftButton() const { return m_giftButton; }
    [[nodiscard]] platform::ImageView* installedBadge() const { return m_imgCheck; }
    [[nodiscard]] QLabel* iconLabel() const { return m_iconLabel; }

  private:
    void iconLoadCallback(KsxAsyncHttpRequest& request);
    void showIcon(const QImage& image);

    bool m_isIpad;
    KsxAppsGridItemPtr m_gridItem;
    platform::ImageButton* m_iconButton = nullptr;
    platform::ImageButton* m_giftButton = nullptr;
    QLabel* m_iconLabel = nullptr;
    platform::ImageView* m_imgCheck = nullptr;
    KsxAppsGridItemViewDelegate* m_delegate = nullptr;
    // Icon downloads answer only while this view lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
