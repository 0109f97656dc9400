#pragma once

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxappsgridtableviewcontroller.h"
#include "ksx/ksxpagecontrol.h"
#include "platform/ui/viewcontroller.h"

#include <QImage>
#include <QPointer>
#include <vector>

namespace platform {
class ImageButton;
class ImageView;
} // namespace platform

// Whoever presents the apps grid hears when it closed.
class KsxAppsGridViewControllerDelegate
{
  public:
    virtual ~KsxAppsGridViewControllerDelegate() = default;
    virtual void appGridDidClose() {}
};

// The maker's other apps, page by page: the groups of the grid one after another, a long group
// over several pages, with the page control below and a background colour per group. Pages are
// built lazily (the shown page and its neighbours).
class KsxAppsGridViewController : public platform::ViewController,
                                  public KsxPageControlDelegate,
                                  public KsxAppsGridPageDelegate
{
    Q_OBJECT

  public:
    explicit KsxAppsGridViewController(platform::ViewController* parent);
    ~KsxAppsGridViewController() override;

    // The grid is worth showing: it has more than one app.
    [[nodiscard]] static bool hasItemsToDisplay();

    void setDelegate(KsxAppsGridViewControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] bool didAppear() const { return m_didAppear; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void closeGridView() override { closeGridViewAnimated(true); }
    void closeGridViewAnimated(bool animated);
    void touchClose();

    void buttonForward() override;
    void buttonBack() override;
    void buttonPage(int page) override;

    void changePageManualy(int page, bool animated);
    // A finger swipe over the pages: one page towards the swipe.
    void swipe(int direction);
    void didReceiveMemoryWarning();

    [[nodiscard]] int numberOfPages() const { return m_numberOfPages; }
    [[nodiscard]] int currentPage() const { return m_pageControl ? m_pageControl->currentPage() : -1; }
    [[nodiscard]] int desiredPage() const { return m_desiredPage; }
    [[nodiscard]] KsxPageControl* pageControl() const { return m_pageControl; }
    [[nodiscard]] KsxAppsGridTableViewController* pageAt(int page) const;
    [[nodiscard]] int loadedPageCount() const;
    [[nodiscard]] int backgroundIndex() const { return m_backgroundIndex; }
    // The background's index for a page: how many distinct groups come before the page's group.
    [[nodiscard]] static int backgroundIndexForPage(const std::vector<KsxAppsGridGroupPtr>& pages, int page);
    [[nodiscard]] static QString backgroundName(int index, bool isIpad, bool landscape);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makePageControl();
    void loadScrollViewWithPage(int page);
    void updateControls(int page);
    void updateBackgroud(int index);
    void performPageUpdate();
    void scrollTo(int page);

    bool m_isIpad;
    bool m_landscape;
    int m_numberOfPages;
    int m_startPage;
    int m_desiredPage;
    bool m_isScrollingInProgress = false;
    bool m_pageControlUsed = false;
    bool m_statusBarHidden;
    bool m_didAppear = false;
    int m_backgroundIndex = -1;
    std::vector<KsxAppsGridGroupPtr> m_appsGridGroupsPreordered;
    std::vector<QPointer<KsxAppsGridTableViewController>> m_viewControllers;
    QImage m_parentBackground;
    // The widgets live in the view, which the window or a memory warning may take down before
    // the screen goes: held weakly, and rebuilt with the view.
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_scrollContent;
    QPointer<platform::ImageView> m_background;
    QPointer<platform::ImageButton> m_btnClose;
    QPointer<KsxPageControl> m_pageControl;
    KsxAppsGridViewControllerDelegate* m_delegate = nullptr;
    QPoint m_pressAt;
};
