/*
 * Builds and runs the paged apps-grid screen. The constructor reads the page count, start page and
 * ordered groups from the shared grid and makes the page control. loadView then builds the
 * widgets: a dimmed root, a sheet, the background, a scroll view holding one wide content strip,
 * and the close button. Page changes come from the page control's buttons through
 * performPageUpdate and changePageManualy, or from a swipe seen by the event filter. Either way
 * the neighbours are loaded, updateControls sets the background and indicator, and scrollTo shifts
 * the strip.
 */
#include "ksxappsgridviewcontroller.h"

#include "ksx/ksxresources.h"

#include "ksx/ksxappsgrid.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/scheduler.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

const QString kPerformPageUpdate = QStringLiteral("performPageUpdate");

bool isLandscape()
{
    const int orientation = platform::Application::shared().statusBarOrientation();
    // Only the orientation values 3 and 4 count as landscape; every other value is treated as
    // portrait.
    return orientation == 3 || orientation == 4;
}

} // namespace

KsxAppsGridViewController::KsxAppsGridViewController(platform::ViewController* parent)
    : platform::ViewController(parent), m_isIpad(platform::Device::isTablet()), m_landscape(isLandscape())
{
    setObjectName(QStringLiteral("AppsGrid"));
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    m_numberOfPages = grid->getGroupCount();
    m_startPage = grid->homeGroup();
    m_appsGridGroupsPreordered = grid->appsGridGroupsPreordered();
    m_desiredPage = m_startPage;
    // The phone sheet covers the whole screen, so the parent's view is captured now, while it is
    // still visible, to be drawn behind the grid.
    if (!m_isIpad && parent && parent->isViewLoaded())
        m_parentBackground = parent->view()->grab().toImage();
    makePageControl();
    // Runs before the view exists, so any background image made here has no parent until loadView
    // adopts it.
    updateControls(m_startPage);
    platform::Application& app = platform::Application::shared();
    // Remembers the bar's earlier state so that closing restores only what this screen changed.
    m_statusBarHidden = app.isStatusBarHidden();
    if (!m_statusBarHidden && !m_isIpad)
        app.setStatusBarHidden(true);
}

KsxAppsGridViewController::~KsxAppsGridViewController()
{
    // Drops any pending performPageUpdate retry, so none fires on a destroyed controller.
    platform::Scheduler::shared().cancelAll(this);
    // Made before the view, they belong to the screen until the view takes them.
    for (QWidget* w :
         {static_cast<QWidget*>(m_pageControl.data()), static_cast<QWidget*>(m_background.data())}) {
        // Once reparented into the view, the widget tree owns them, and deleting them here as well
        // would free them twice.
        if (w && !w->parent())
            delete w;
    }
}

void KsxAppsGridViewController::makePageControl()
{
    m_pageControl = new KsxPageControl(m_numberOfPages, m_landscape, m_isIpad);
    m_pageControl->setDelegate(this);
}

bool KsxAppsGridViewController::hasItemsToDisplay()
{
    return KsxAppsGrid::sharedAppsGrid()->getGridItems().size() > 1;
}

void KsxAppsGridViewController::loadView()
{
    // A full-window layer; the grid itself is a sheet centred in it on the tablet and the whole
    // screen on the phone, over a picture of the stage it covers.
    auto* root = new QWidget;
    root->resize(platform::Device::screenSize());
    root->setAttribute(Qt::WA_StyledBackground);
    root->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110);"));
    setView(root);

    m_sheet = new QWidget(root);
    m_sheet->setObjectName(QStringLiteral("gridSheet"));
    m_sheet->setStyleSheet(QStringLiteral("background: transparent;"));
    const QSize screen = platform::Device::screenSize();
    if (m_isIpad) {
        // Centres the 540x620 sheet: on a 1024x768 screen it sits at (242, 74).
        m_sheet->setGeometry((screen.width() - 540) / 2, (screen.height() - 620) / 2, 540, 620);
    } else {
        m_sheet->setGeometry(0, 0, screen.width(), screen.height());
        auto* behind = new platform::ImageView(m_sheet);
        behind->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
        behind->setImage(m_parentBackground);
        behind->setGeometry(m_sheet->rect());
    }
    if (!m_background)
        updateBackgroud(m_backgroundIndex < 0 ? 0 : m_backgroundIndex);
    m_background->setParent(m_sheet);
    m_background->setGeometry(m_isIpad ? QRect(0, 0, 540, 620) : m_sheet->rect());
    m_background->show();

    m_scrollView = new QWidget(m_sheet);
    m_scrollView->setObjectName(QStringLiteral("gridScroll"));
    if (m_isIpad)
        m_scrollView->setGeometry(0, 0, 540, 620);
    else if (m_landscape)
        m_scrollView->setGeometry(38, 22, 402, 260);
    else
        m_scrollView->setGeometry(19, 34, 282, 344);
    m_scrollContent = new QWidget(m_scrollView);
    // One view width per page, with at least one, so page n starts at x = n × width: four pages in
    // a 282-wide view give a 1128-wide strip.
    m_scrollContent->setGeometry(0, 0, m_scrollView->width() * std::max(1, m_numberOfPages),
                                 m_scrollView->height());
    // Presses and releases on the scroll view reach eventFilter, which turns them into swipes.
    m_scrollView->installEventFilter(this);

    const QImage close =
        KsxResources::image(m_isIpad ? QStringLiteral("ipad-close.png") : QStringLiteral("close.png"));
    m_btnClose = new platform::ImageButton(m_sheet);
    m_btnClose->setObjectName(QStringLiteral("btnGridClose"));
    platform::DialogKeys::setCancelButton(m_btnClose);
    m_btnClose->setImage(close);
    m_btnClose->resize(close.size());
    connect(m_btnClose, &QAbstractButton::pressed, this, &KsxAppsGridViewController::touchClose);

    // One empty slot per page. Slots are weak pointers, so a destroyed page widget leaves its slot
    // null and the page can be rebuilt.
    m_viewControllers.assign(static_cast<std::size_t>(std::max(0, m_numberOfPages)), nullptr);
    // A view built again (after a memory warning) gets a page control of its own.
    if (!m_pageControl)
        makePageControl();
    m_pageControl->setParent(m_sheet);
    m_pageControl->show();
    m_pageControl->raise();
    // Neighbours outside the page range are ignored by loadScrollViewWithPage.
    for (int page : {m_startPage - 1, m_startPage, m_startPage + 1})
        loadScrollViewWithPage(page);
    updateControls(m_startPage);
}

void KsxAppsGridViewController::viewWillAppear(bool)
{
    // Makes sure the view, and with it the page control and close button, exists before they are
    // moved.
    view();
    m_desiredPage = m_startPage;
    changePageManualy(m_startPage, false);
    if (m_isIpad) {
        m_pageControl->move(0, 490);
        m_btnClose->move(540 - m_btnClose->width(), 0);
    } else if (m_landscape) {
        m_pageControl->move(0, 234);
        m_btnClose->move(410, 4);
    } else {
        m_pageControl->move(20, 383);
        m_btnClose->move(270, 12);
    }
    // Clears a scroll left marked as running, so queued page changes are not postponed
    // indefinitely.
    m_isScrollingInProgress = false;
}

void KsxAppsGridViewController::viewDidAppear(bool)
{
    m_didAppear = true;
    m_btnClose->show();
    m_btnClose->raise();
}

KsxAppsGridTableViewController* KsxAppsGridViewController::pageAt(int page) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= m_viewControllers.size())
        return nullptr;
    return m_viewControllers[static_cast<std::size_t>(page)];
}

int KsxAppsGridViewController::loadedPageCount() const
{
    return static_cast<int>(std::count_if(m_viewControllers.begin(), m_viewControllers.end(),
                                          [](const auto& page) { return !page.isNull(); }));
}

void KsxAppsGridViewController::loadScrollViewWithPage(int page)
{
    // Also does nothing until loadView has built the content strip.
    if (page < 0 || page >= m_numberOfPages || !m_scrollContent)
        return;
    auto& slot = m_viewControllers[static_cast<std::size_t>(page)];
    if (!slot) {
        slot = new KsxAppsGridTableViewController(
            page, m_appsGridGroupsPreordered.at(static_cast<std::size_t>(page)), m_isIpad, m_scrollContent);
        slot->setDelegate(this);
        // Placed at its page's offset in the strip: page 2 of a 282-wide view starts at x = 564.
        slot->setGeometry(m_scrollView->width() * page, 0, m_scrollView->width(), m_scrollView->height());
        slot->show();
    }
}

int KsxAppsGridViewController::backgroundIndexForPage(const std::vector<KsxAppsGridGroupPtr>& pages, int page)
{
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size())
        return 0;
    int groups = 0;
    QJsonValue previous;
    // Counts the changes of group id between consecutive pages up to this one. With ids A, A, B,
    // B, C, page 1 gives 0, page 2 gives 1, and page 4 gives 2. A null group counts as an empty
    // id.
    for (int i = 0; i <= page; ++i) {
        const QJsonValue id =
            pages[static_cast<std::size_t>(i)] ? pages[static_cast<std::size_t>(i)]->groupId() : QJsonValue();
        if (i > 0 && id != previous)
            ++groups;
        previous = id;
    }
    return groups;
}

QString KsxAppsGridViewController::backgroundName(int index, bool isIpad, bool landscape)
{
    // Index 0 is the default picture; after it the colours alternate, odd blue and even red: 1
    // blue, 2 red, 3 blue.
    const QString colour =
        index == 0 ? QStringLiteral("default") : (index % 2 ? QStringLiteral("blue") : QStringLiteral("red"));
    if (isIpad)
        return QStringLiteral("ipad-grid-bg-%1.jpg").arg(colour);
    // For example, index 2 on a landscape phone gives "grid-bg-red-landscape.png".
    return landscape ? QStringLiteral("grid-bg-%1-landscape.png").arg(colour)
                     : QStringLiteral("grid-bg-%1.png").arg(colour);
}

void KsxAppsGridViewController::updateControls(int page)
{
    // Returns early for the page already shown or one out of range, so the grid hears of a page
    // only when the shown page changes.
    if (!m_pageControl || page == m_pageControl->currentPage() || page < 0 || page >= m_pageControl->pages())
        return;
    KsxAppsGrid::sharedAppsGrid()->didShowPage(page);
    if (m_appsGridGroupsPreordered.empty())
        return;
    updateBackgroud(backgroundIndexForPage(m_appsGridGroupsPreordered, page));
    // Set last, so the checks above compare against the page shown before this change.
    m_pageControl->setPageNumber(page);
}

void KsxAppsGridViewController::updateBackgroud(int index)
{
    m_backgroundIndex = index;
    const QImage image = KsxResources::image(backgroundName(index, m_isIpad, m_landscape));
    if (!m_background) {
        m_background = new platform::ImageView(m_sheet);
        m_background->setObjectName(QStringLiteral("gridBackground"));
        m_background->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    }
    m_background->setImage(image);
}

void KsxAppsGridViewController::buttonForward()
{
    // Stops at the last page; a press there still reaches performPageUpdate, which finds nothing
    // to change.
    if (m_desiredPage < m_numberOfPages - 1)
        ++m_desiredPage;
    performPageUpdate();
}

void KsxAppsGridViewController::buttonBack()
{
    if (m_desiredPage > 0)
        --m_desiredPage;
    performPageUpdate();
}

void KsxAppsGridViewController::buttonPage(int page)
{
    // Not range-checked here; changePageManualy ignores a page outside the range.
    m_desiredPage = page;
    performPageUpdate();
}

void KsxAppsGridViewController::performPageUpdate()
{
    platform::Scheduler& scheduler = platform::Scheduler::shared();
    // During a scroll the update is retried after 0.2 seconds. Cancelling first keeps a single
    // retry pending, and m_desiredPage is read only when that retry runs, so several quick presses
    // end in one move to the last page asked for.
    if (m_isScrollingInProgress) {
        scheduler.cancel(this, kPerformPageUpdate);
        scheduler.after(
            0.2, this, [this] { performPageUpdate(); }, kPerformPageUpdate);
        return;
    }
    if (m_pageControl && m_desiredPage != m_pageControl->currentPage())
        changePageManualy(m_desiredPage, true);
}

void KsxAppsGridViewController::changePageManualy(int page, bool)
{
    if (!m_pageControl || page < 0 || page >= m_pageControl->pages())
        return;
    if (page != m_pageControl->currentPage())
        m_isScrollingInProgress = true;
    for (int p : {page - 1, page, page + 1})
        loadScrollViewWithPage(p);
    updateControls(page);
    m_pageControl->raise();
    m_pageControlUsed = true;
    scrollTo(page);
}

void KsxAppsGridViewController::scrollTo(int page)
{
    // The pages move at once: the scroll's end comes right away.
    if (m_scrollContent)
        m_scrollContent->move(-m_scrollView->width() * page, 0);
    // The move is immediate, so nothing is left in progress and a queued performPageUpdate can act
    // on its next try.
    m_isScrollingInProgress = false;
}

void KsxAppsGridViewController::swipe(int direction)
{
    if (!m_pageControl)
        return;
    m_pageControlUsed = false;
    m_isScrollingInProgress = false;
    // Example: with 5 pages, a forward swipe on page 4 stays on 4, and a backward swipe on page 0
    // stays on 0; nothing moves in either case.
    const int page =
        std::clamp(m_pageControl->currentPage() + direction, 0, std::max(0, m_numberOfPages - 1));
    m_desiredPage = page;
    if (page != m_pageControl->currentPage()) {
        updateControls(page);
        for (int p : {page - 1, page, page + 1})
            loadScrollViewWithPage(p);
        scrollTo(page);
    }
}

bool KsxAppsGridViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollView) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const int dx = static_cast<QMouseEvent*>(event)->position().toPoint().x() - m_pressAt.x();
            // A swipe needs a horizontal move larger than an eighth of the view width, which is at
            // least 36 pixels on the 282-wide portrait phone view. A leftward drag (negative dx)
            // goes forward.
            if (std::abs(dx) > m_scrollView->width() / 8)
                swipe(dx < 0 ? 1 : -1);
        }
    }
    // Events are never consumed here; the base filter still receives them.
    return platform::ViewController::eventFilter(watched, event);
}

void KsxAppsGridViewController::didReceiveMemoryWarning()
{
    const int current = currentPage();
    for (int page = 0; page < static_cast<int>(m_viewControllers.size()); ++page) {
        // Keeps the current page and its two neighbours, the same set the paging code loads.
        if (std::abs(page - current) > 1 && m_viewControllers[static_cast<std::size_t>(page)]) {
            delete m_viewControllers[static_cast<std::size_t>(page)];
            // Emptying the slot lets loadScrollViewWithPage rebuild the page when it is next
            // needed.
            m_viewControllers[static_cast<std::size_t>(page)] = nullptr;
        }
    }
}

void KsxAppsGridViewController::touchClose()
{
    // Tells the grid the user closed it before dismissing it with animation.
    KsxAppsGrid::sharedAppsGrid()->didCloseGridView();
    closeGridView();
}

void KsxAppsGridViewController::closeGridViewAnimated(bool animated)
{
    // Dismissing may destroy this controller; the guard notices that, and the method stops before
    // touching any member.
    QPointer<KsxAppsGridViewController> self(this);
    if (parentViewController())
        parentViewController()->dismissModalViewControllerAnimated(animated);
    if (!self)
        return;
    // Shows the bar again only if it was visible before the grid opened.
    if (!m_statusBarHidden)
        platform::Application::shared().setStatusBarHidden(false);
    if (m_delegate)
        m_delegate->appGridDidClose();
}
