#pragma once

#include "mediainfo.h"
#include "mediaplayerview.h"
#include "mediathumbnailcache.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class MediaReportButton;
namespace platform {
class AlertView;
class ImageButton;
class ImageView;
} // namespace platform

// One video in the gallery's table: its thumbnail with title, description, author, views,
// duration and like ratio beside it; when selected, the video plays over the thumbnail with
// thumbs up, thumbs down and a report button that must be held for 3 seconds, and a promotion
// panel when the video carries one. Ratings go to the personal list and are announced:
// "mediaThumbedDown", "mediaFlaggedAdInapropriate", "itemViewed".
class MediaInfoTableViewCell : public QWidget
{
    Q_OBJECT

  public:
    enum ButtonTag { TagLike = 1, TagUnlike = 2, TagFlag = 5 };
    static constexpr double kReportHoldSeconds = 3.0;
    static constexpr int kHintAlertTag = 10;

    MediaInfoTableViewCell(const MediaInfoPtr& media, bool isIpad, QWidget* parent = nullptr);
    ~MediaInfoTableViewCell() override;

    void populateCellWithMedia(const MediaInfoPtr& media);
    [[nodiscard]] const MediaInfoPtr& mediaInfo() const { return m_media; }

    void showEmbeded(bool autostart = true);
    void hideEmbeded();
    [[nodiscard]] bool isPlayerShown() const { return m_videoView != nullptr; }

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

    // The player's page (or file) is ready.
    void webViewDidFinishLoad();

    void showButtons(bool show);
    void showAdditionalInfo(bool show);
    void touchClose(int tag);
    void flagTouchDown();
    void flagTouchUp();
    void flagTouchCancel();
    void flagItem();
    void showPromoAlertWithText(const QString& text);
    void hidePromoAlert();
    void openURL();
    void updateCell();

    [[nodiscard]] bool isPromoShown() const { return m_isPromoShown; }
    [[nodiscard]] static QString viewCountString(int count);
    [[nodiscard]] static QString durationString(int seconds);
    // The like ratio as shown ("66%"), or nothing when nobody rated the video.
    [[nodiscard]] static std::optional<QString> ratioString(int thumbsUp, int thumbsDown);

    [[nodiscard]] int thumbSize() const { return m_thumbSize; }
    [[nodiscard]] QRect playerFrame() const { return {10, 10, m_thumbSize, m_thumbSize}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    // A row takes the press, so that its release (which selects it) comes back to it also where
    // the stage is shown scaled and only a widget that took the press hears the release.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void getIconImage();
    void iconLoadCallback(const MediaThumbnailCache::Result& result);
    void setThumbnail(const QImage& image);
    void setSpinning(bool spinning);
    void showPlaceholder();
    void observeRecord();
    void alertDismissed(int buttonIndex);
    QLabel* label(QLabel*& slot, const QString& name, QRect phone, QRect tablet, int phoneSize,
                  int tabletSize, bool bold);

    MediaInfoPtr m_media;
    bool m_isIpad;
    int m_thumbSize;
    bool m_autostart = true;
    bool m_selected = false;
    bool m_isPromoShown = false;
    double m_flagBtnTouchStart = 0;

    platform::ImageView* m_imgView = nullptr;
    QWidget* m_activity = nullptr;
    QPointer<MediaPlayerView> m_videoView;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_author = nullptr;
    QLabel* m_duration = nullptr;
    QLabel* m_views = nullptr;
    QLabel* m_ratio = nullptr;
    platform::ImageView* m_likeView = nullptr;
    platform::ImageButton* m_like = nullptr;
    platform::ImageButton* m_unlike = nullptr;
    MediaReportButton* m_flag = nullptr;
    QLabel* m_promoText = nullptr;
    platform::ImageButton* m_btnPromoYes = nullptr;
    platform::ImageButton* m_btnPromoNo = nullptr;
    QPointer<platform::AlertView> m_alert;
    QImage m_background;
};
