/*
 * Builds and runs the video gallery screen: the constructor starts the analytics event, uploads
 * pending reports, trims the thumbnail cache and subscribes to gallery notifications, and loadUI
 * builds the right-hand column once and reuses it on each appearance. Switching tabs replaces the
 * whole table with a new one for that tab's list. Notifications remove videos from the table and
 * the shared lists, or count played videos for the "views" bucket that close() reports before it
 * saves, uploads and hands control back to the delegate.
 */
#include "mediapreviewviewcontroller.h"

#include "ksxmediasegmentedcontrol.h"
#include "medialist.h"
#include "medialisttableview.h"
#include "mediathumbnailcache.h"
#include "mymedialist.h"

#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QWidget>

namespace {

const QString kEvent = QStringLiteral("VideoGallery");

// On a tablet the file name gets "Ipad" before the extension: "menu-column" loads
// "menu-columnIpad.png", otherwise "menu-column.png".
QImage bundleImage(bool isIpad, const QString& stem)
{
    return QImage(
        platform::Paths::bundlePath(stem + (isIpad ? QStringLiteral("Ipad.png") : QStringLiteral(".png"))));
}

QString videoIdOf(const platform::Notification& note)
{
    // A notification without "videoId" gives an empty id.
    return note.userInfo.value(QStringLiteral("videoId")).toString();
}

} // namespace

MediaPreviewViewController::MediaPreviewViewController(MediaPreviewDelegate* delegate, QObject* parent)
    : platform::ViewController(parent), m_delegate(delegate), m_isIpad(platform::Device::isTablet())
{
    setObjectName(QStringLiteral("MediaPreview"));
    // Starts the gallery event that close() ends with endTimedEvent and the views bucket.
    platform::AnalyticsSink::shared().logEvent(kEvent, {}, true);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::Application::kWillTerminateNotification,
                       [this](const platform::Notification&) {
                           // Observers are dropped before saving, so no later notification reaches
                           // a controller that is shutting down.
                           platform::NotificationCenter::defaultCenter().removeObserver(this);
                           saveMediaData();
                       });
    MyMediaList::sharedMyMediaList().sendData();
    MediaThumbnailCache::trimIfLargerThan(kThumbnailCacheLimit);
    center.addObserver(this, QStringLiteral("mediaFlaggedAdInapropriate"),
                       [this](const platform::Notification& note) { removeMediaFromList(videoIdOf(note)); });
    center.addObserver(this, QStringLiteral("mediaThumbedDown"), [this](const platform::Notification& note) {
        removeMediaFromMyList(videoIdOf(note));
    });
    center.addObserver(this, QStringLiteral("mediaUnaccesible"),
                       [this](const platform::Notification& note) { removeMediaFromList(videoIdOf(note)); });
    // Counts played videos for viewsBucket at close.
    center.addObserver(this, QStringLiteral("itemViewed"),
                       [this](const platform::Notification&) { ++m_videosShown; });
}

MediaPreviewViewController::~MediaPreviewViewController()
{
    // The observers' lambdas capture this, so they must go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MediaPreviewViewController::viewWillAppear(bool)
{
    QWidget* v = view();
    // Taken before loadUI, which lays everything out from this rectangle.
    m_viewSize = v->geometry();
    v->setAutoFillBackground(true);
    loadUI();
}

void MediaPreviewViewController::loadUI()
{
    QWidget* v = view();
    // Every appearance starts on the first tab.
    m_selectedTab = 0;
    QPalette white = v->palette();
    white.setColor(QPalette::Window, Qt::white);
    v->setPalette(white);
    const int width = m_viewSize.width();

    if (!m_header) {
        const QImage column = bundleImage(m_isIpad, QStringLiteral("menu-column"));
        m_header = new platform::ImageView(v);
        m_header->setObjectName(QStringLiteral("mediaColumn"));
        m_header->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
        m_header->setImage(column);
        // Pinned to the right edge: a view 1024 wide with a column 113 wide puts it at x 911.
        m_header->setGeometry(width - column.width(), 0, column.width(), column.height());
    }
    m_header->show();

    if (!m_btnClose) {
        const QImage close = bundleImage(m_isIpad, QStringLiteral("mediaClose"));
        m_btnClose = new platform::ImageButton(v);
        m_btnClose->setObjectName(QStringLiteral("btnCloseGallery"));
        platform::DialogKeys::setCancelButton(m_btnClose);
        m_btnClose->setImage(close);
        m_btnClose->setAccessibleName(QStringLiteral("save"));
        m_btnClose->setGeometry(width - close.width() - 5, 5, close.width(), close.height());
        connect(m_btnClose, &QAbstractButton::pressed, this, &MediaPreviewViewController::close);
    }
    m_btnClose->show();
    m_btnClose->raise();

    if (!m_segmentedControl) {
        m_segmentedControl = new KsxMediaSegmentedControl(QPoint(0, 0), m_isIpad, v);
        const QRect header = m_header->geometry();
        // Centred in the column, 5 pixels right: column at 911 and 113 wide with a control 80 wide
        // gives x 911 + 16 + 5 = 932.
        m_segmentedControl->move(header.x() + (header.width() - m_segmentedControl->width()) / 2 + 5,
                                 (m_viewSize.height() - m_segmentedControl->height()) / 2);
        // Selected before listening, so the first selection reports nothing.
        m_segmentedControl->setSelectedIndex(m_selectedTab);
        connect(m_segmentedControl, &KsxMediaSegmentedControl::valueChanged, this,
                &MediaPreviewViewController::selectionChanged);
    } else {
        // Every appearance starts on Top: the highlight says so too.
        const QSignalBlocker quiet(m_segmentedControl);
        m_segmentedControl->setSelectedIndex(m_selectedTab);
    }
    m_segmentedControl->show();
    m_segmentedControl->raise();
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::updateTableWithIndex(int tab)
{
    if (m_table) {
        m_table->cancelSelectors();
        m_table->hide();
        m_table->cleanSelectedRow();
        // deleteLater rather than delete, so events still queued for the old table run first;
        // m_table is then replaced at once.
        m_table->deleteLater();
    }
    // The table keeps a fixed right margin, twice as wide on a tablet: a tablet view 1024 wide
    // gives a table 798 wide.
    const int width = m_viewSize.width() - (m_isIpad ? 226 : 113);
    m_table = new MediaListTableView(QRect(0, 0, width, m_viewSize.height()),
                                     MediaList::sharedMediaList().listAt(tab), m_isIpad, view());
    if (tab == MediaList::My)
        m_table->setEmptyText(
            QStringLiteral("No videos here yet: the videos you give a thumbs up are kept here."));
    m_table->show();
    // Kept under the column, the close button and the tabs.
    m_table->lower();
}

void MediaPreviewViewController::selectionChanged()
{
    m_selectedTab = m_segmentedControl->selectedSegmentIndex();
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::removeMediaFromList(const QString& videoId)
{
    // There may be no table yet, or it may already be deleted; the shared list is updated either
    // way.
    if (m_table)
        m_table->removeCellById(videoId);
    MediaList::sharedMediaList().removeMedia(videoId);
}

void MediaPreviewViewController::removeMediaFromMyList(const QString& videoId)
{
    // A thumbs-down only changes the list while the My tab is showing; on another tab, both the
    // table and the list are left as they are.
    if (m_selectedTab != MediaList::My)
        return;
    if (m_table)
        m_table->removeCellById(videoId);
    MediaList::sharedMediaList().removeMediaFromMyList(videoId);
}

QString MediaPreviewViewController::viewsBucket(int videosShown)
{
    // Counts of 1 to 4 give "1-5", 5 to 14 give "5-15", 15 to 49 give "15-50"; for example, 4
    // gives "1-5" and 5 gives "5-15".
    if (videosShown <= 0)
        return QStringLiteral("0");
    if (videosShown < 5)
        return QStringLiteral("1-5");
    if (videosShown < 15)
        return QStringLiteral("5-15");
    if (videosShown < 50)
        return QStringLiteral("15-50");
    return QStringLiteral(">50");
}

void MediaPreviewViewController::saveMediaData()
{
    MyMediaList::save(MyMediaList::sharedMyMediaList());
}

void MediaPreviewViewController::close()
{
    // Pending table work is cancelled before the screen is handed back.
    if (m_table)
        m_table->cancelSelectors();
    platform::AnalyticsSink::shared().endTimedEvent(kEvent,
                                                    {{QStringLiteral("views"), viewsBucket(m_videosShown)}});
    MyMediaList::sharedMyMediaList().sendData();
    saveMediaData();
    if (m_table)
        m_table->cleanSelectedRow();
    // The delegate may be null; then closing only reports and saves.
    if (m_delegate)
        m_delegate->closeMediaView();
}
