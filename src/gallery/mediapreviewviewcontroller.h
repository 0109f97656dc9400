#pragma once

#include "gallery/medialisttableview.h"
#include "platform/ui/viewcontroller.h"

#include <QPointer>
#include <QRect>

class KsxMediaSegmentedControl;
class MediaList;
namespace platform {
class ImageButton;
class ImageView;
} // namespace platform

// Whoever presents the gallery; closing hands the screen back through it.
class MediaPreviewDelegate
{
  public:
    virtual ~MediaPreviewDelegate() = default;
    virtual void closeMediaView() = 0;
};

// The video gallery: a table of videos on the left, a column on the right with the close button
// and the Top / New / My tabs. Opening and closing upload the user's pending reports; closing and
// the program's end save the personal list; an oversized thumbnail cache is emptied at opening.
class MediaPreviewViewController : public platform::ViewController
{
    Q_OBJECT

  public:
    static constexpr quint64 kThumbnailCacheLimit = 10485760;

    explicit MediaPreviewViewController(MediaPreviewDelegate* delegate, QObject* parent = nullptr);
    ~MediaPreviewViewController() override;

    void viewWillAppear(bool animated) override;
    void loadUI();
    void updateTableWithIndex(int tab);
    void close();

    [[nodiscard]] int selectedTab() const { return m_selectedTab; }
    [[nodiscard]] int videosShown() const { return m_videosShown; }
    [[nodiscard]] MediaListTableView* table() const { return m_table; }
    [[nodiscard]] KsxMediaSegmentedControl* segmentedControl() const { return m_segmentedControl; }

    // The "views" value of the gallery's timed event for a number of played videos.
    [[nodiscard]] static QString viewsBucket(int videosShown);

  private:
    void selectionChanged();
    void removeMediaFromList(const QString& videoId);
    void removeMediaFromMyList(const QString& videoId);
    void saveMediaData();

    MediaPreviewDelegate* m_delegate;
    bool m_isIpad;
    int m_selectedTab = 0;
    int m_videosShown = 0;
    QRect m_viewSize;
    QPointer<MediaListTableView> m_table;
    KsxMediaSegmentedControl* m_segmentedControl = nullptr;
    platform::ImageButton* m_btnClose = nullptr;
    platform::ImageView* m_header = nullptr;
};
