/*
 * Shows one video record as a list row: a thumbnail with a busy mark, and texts and counts. Once
 * the player has loaded in a selected row, it also shows the like, unlike and report buttons and
 * an optional promotion panel. Child widgets are made on first use and afterwards only shown,
 * hidden and refilled, so a cell can be reused through populateCellWithMedia. The thumbnail comes
 * from MediaThumbnailCache either at once or later through iconLoadCallback. Votes and reports go
 * to MyMediaList and out as notifications, and mediaThumbed notifications registered with the
 * shown record refresh the texts. The destructor cancels the report timer and observers and
 * disposes of an open alert.
 */
#include "mediainfotableviewcell.h"

#include "mediabutton.h"
#include "mediaplayerview.h"
#include "mediareportbutton.h"
#include "mymedialist.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxlocalizationlib.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/scheduler.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Scheduler key for the pending report, so a new press or a release can cancel just that callback.
const QString kFlagItem = QStringLiteral("flagItem");

QImage bundleImage(bool isIpad, const QString& stem)
{
    return QImage(
        platform::Paths::bundlePath(stem + (isIpad ? QStringLiteral("Ipad.png") : QStringLiteral(".png"))));
}

// The thumbnail fills its square and is clipped, whatever its own shape.
QImage aspectFill(const QImage& image)
{
    if (image.isNull())
        return image;
    // Crops the centred square of the shorter side: 300 by 200 gives the 200 by 200 square from x
    // 50.
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// The busy mark over the thumbnail while its picture or the player loads.
class ActivityIndicator : public QWidget
{
    Q_OBJECT

  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree: a 270-degree arc starts at 12 o'clock and
        // leaves a quarter gap.
        p.drawArc(rect().adjusted(4, 4, -4, -4), 90 * 16, 270 * 16);
    }
};

// Stands in for a thumbnail that cannot come: a grey frame with a play mark, so the row still
// reads as a video and nothing keeps spinning.
QImage placeholderThumbnail(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(70, 74, 84));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is laid out in tenths of the side, so the mark scales with the 100 or 300 pixel
    // square.
    const double unit = side / 10.0;
    p.setPen(QPen(QColor(150, 154, 164), unit * 0.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(unit, unit * 2, unit * 8, unit * 6), unit, unit);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 154, 164));
    p.drawPolygon(QPolygonF(
        {QPointF(unit * 4, unit * 3.5), QPointF(unit * 6.5, unit * 5), QPointF(unit * 4, unit * 6.5)}));
    return image;
}

} // namespace

// m_thumbSize, 300 on a tablet and 100 on a phone, sizes the placeholder drawn when no picture
// comes.
MediaInfoTableViewCell::MediaInfoTableViewCell(const MediaInfoPtr& media, bool isIpad, QWidget* parent)
    : QWidget(parent), m_media(media), m_isIpad(isIpad), m_thumbSize(isIpad ? 300 : 100)
{
    m_background = bundleImage(isIpad, QStringLiteral("movie-background"));
    m_activity = new ActivityIndicator(this);
    m_activity->setObjectName(QStringLiteral("activity"));
    m_activity->setGeometry(isIpad ? 141 : 41, isIpad ? 141 : 41, 37, 37);
    m_activity->hide();
    m_imgView = new platform::ImageView(this);
    m_imgView->setObjectName(QStringLiteral("thumbnail"));
    m_imgView->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    m_imgView->setGeometry(playerFrame());
    observeRecord();
    getIconImage();
    // The thumbnail view was added after the busy mark, so the mark is raised back above it.
    m_activity->raise();
    showAdditionalInfo(true);
}

MediaInfoTableViewCell::~MediaInfoTableViewCell()
{
    // Clears the pending report callback and the mediaThumbed observer, which both capture this
    // cell.
    platform::Scheduler::shared().cancelAll(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_alert)
        m_alert->deleteLater();
}

void MediaInfoTableViewCell::observeRecord()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps one observer per cell; the shown record's address goes with the
    // registration, tying it to that record.
    center.removeObserver(this);
    center.addObserver(
        this, QStringLiteral("mediaThumbed"), [this](const platform::Notification&) { updateCell(); },
        m_media.get());
}

void MediaInfoTableViewCell::populateCellWithMedia(const MediaInfoPtr& media)
{
    // Resets everything tied to the previous video before switching: the promotion panel, a
    // pending report hold, the player and its buttons, and the old picture, so none of it shows
    // while the new one loads.
    hidePromoAlert();
    flagTouchCancel();
    // A reused cell plays on load again even if the last video was shown without autostart.
    m_autostart = true;
    m_media = media;
    observeRecord();
    hideEmbeded();
    setThumbnail(QImage());
    getIconImage();
}

void MediaInfoTableViewCell::getIconImage()
{
    if (!m_media)
        return;
    // A cached picture comes back at once; otherwise the answer arrives later through
    // iconLoadCallback.
    const QImage cached = MediaThumbnailCache::getImage(
        *m_media, this, [this](const MediaThumbnailCache::Result& result) { iconLoadCallback(result); });
    if (!cached.isNull()) {
        setThumbnail(cached);
        setSpinning(false);
    } else if (m_media->thumbnailUrl.isEmpty()) {
        // No address: no download starts and no answer will come.
        showPlaceholder();
    } else {
        setSpinning(true);
    }
}

void MediaInfoTableViewCell::showPlaceholder()
{
    setSpinning(false);
    setThumbnail(placeholderThumbnail(m_thumbSize));
}

void MediaInfoTableViewCell::iconLoadCallback(const MediaThumbnailCache::Result& result)
{
    // The cell may show another video by now: its picture is cached all the same.
    if (!m_media || result.thumbnailUrl != m_media->thumbnailUrl)
        return;
    if (result.image.isNull()) {
        // The fetch failed or the body was no picture.
        showPlaceholder();
        return;
    }
    setSpinning(false);
    setThumbnail(result.image);
}

void MediaInfoTableViewCell::setThumbnail(const QImage& image)
{
    // Every picture, the placeholder included, is cropped square before it is shown.
    m_imgView->setImage(aspectFill(image));
}

void MediaInfoTableViewCell::setSpinning(bool spinning)
{
    m_activity->setVisible(spinning);
    // Raised each time, since the player and thumbnail may have been stacked over it.
    if (spinning)
        m_activity->raise();
}

void MediaInfoTableViewCell::showEmbeded(bool autostart)
{
    m_autostart = autostart;
    // The player is created once and kept until hideEmbeded; later calls only load the record
    // again. The busy mark stays up until the player's loaded signal reaches webViewDidFinishLoad.
    if (!m_videoView) {
        m_videoView = new MediaPlayerView(this);
        m_videoView->setGeometry(playerFrame());
        connect(m_videoView, &MediaPlayerView::loaded, this, &MediaInfoTableViewCell::webViewDidFinishLoad);
    }
    m_videoView->show();
    m_videoView->raise();
    setSpinning(true);
    m_videoView->load(m_media);
}

void MediaInfoTableViewCell::hideEmbeded()
{
    setSpinning(false);
    if (m_videoView) {
        m_videoView->stop();
        m_videoView->hide();
        // deleteLater defers the deletion to the event loop; the null pointer makes the next
        // showEmbeded build a fresh player.
        m_videoView->deleteLater();
        m_videoView = nullptr;
    }
    showButtons(false);
    showAdditionalInfo(true);
}

void MediaInfoTableViewCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A selected row gets a flat tint instead of the background image.
    if (m_selected)
        p.fillRect(rect(), QColor::fromRgbF(0.855f, 0.917f, 0.957f));
    else if (!m_background.isNull())
        p.drawImage(rect(), m_background);
}

void MediaInfoTableViewCell::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the parent widget.
    event->accept();
}

void MediaInfoTableViewCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
    // Losing the selection closes the promotion panel.
    if (!selected)
        hidePromoAlert();
}

void MediaInfoTableViewCell::webViewDidFinishLoad()
{
    setSpinning(false);
    // A load in a row that is not selected, or one started without autostart, only stops the
    // spinner.
    if (!m_selected || !m_autostart)
        return;
    flagTouchCancel();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("itemViewed"));
    showButtons(true);
    showAdditionalInfo(false);
    // The promotion panel needs both an address and a text.
    if (!m_media->promoUrl.isEmpty() && !m_media->promoText.isEmpty())
        showPromoAlertWithText(m_media->promoText);
}

void MediaInfoTableViewCell::showButtons(bool show)
{
    if (!show) {
        // Hiding before the buttons exist skips each null pointer.
        for (QWidget* button : {static_cast<QWidget*>(m_like), static_cast<QWidget*>(m_unlike),
                                static_cast<QWidget*>(m_flag)}) {
            if (button)
                button->hide();
        }
        return;
    }
    // All three buttons are made together on the first show, so m_like alone tells whether they
    // exist.
    if (!m_like) {
        const QPoint likeAt = m_isIpad ? QPoint(370, 125) : QPoint(144, 50);
        m_like = new platform::ImageButton(this);
        m_like->setObjectName(QStringLiteral("btnLike"));
        m_like->setImage(bundleImage(m_isIpad, QStringLiteral("thumbs-up-button")));
        m_like->setGeometry(QRect(likeAt, m_like->image().size()));
        connect(m_like, &QAbstractButton::pressed, this, [this] { touchClose(TagLike); });

        m_unlike = new platform::ImageButton(this);
        m_unlike->setObjectName(QStringLiteral("btnUnlike"));
        m_unlike->setImage(bundleImage(m_isIpad, QStringLiteral("thumbs-down-button")));
        // The unlike button starts one pixel right of the like button's right edge. The report
        // button sits eight pixels further on, at its own height.
        m_unlike->setGeometry(
            QRect(QPoint(m_like->geometry().right() + 1, likeAt.y()), m_unlike->image().size()));
        connect(m_unlike, &QAbstractButton::pressed, this, [this] { touchClose(TagUnlike); });

        m_flag = new MediaReportButton(this);
        m_flag->setObjectName(QStringLiteral("btnFlag"));
        m_flag->setImage(bundleImage(m_isIpad, QStringLiteral("report-button")));
        m_flag->setGeometry(
            QRect(QPoint(m_unlike->geometry().right() + 1 + 8, m_isIpad ? 109 : 42), m_flag->image().size()));
        // Reporting works by holding: a press starts the timer, a release inside checks how long
        // it was held, and a release outside cancels.
        connect(m_flag, &QAbstractButton::pressed, this, &MediaInfoTableViewCell::flagTouchDown);
        connect(m_flag, &MediaReportButton::touchUpInside, this, &MediaInfoTableViewCell::flagTouchUp);
        connect(m_flag, &MediaReportButton::touchUpOutside, this, &MediaInfoTableViewCell::flagTouchCancel);
    }
    for (QWidget* button :
         {static_cast<QWidget*>(m_like), static_cast<QWidget*>(m_unlike), static_cast<QWidget*>(m_flag)}) {
        button->show();
        button->raise();
    }
}

QLabel* MediaInfoTableViewCell::label(QLabel*& slot, const QString& name, QRect phone, QRect tablet,
                                      int phoneSize, int tabletSize, bool bold)
{
    // Creates and styles the label on first use; later calls return it unchanged and ignore the
    // geometry and font arguments.
    if (!slot) {
        slot = new QLabel(this);
        slot->setObjectName(name);
        // Server text is shown as it is, never read as markup.
        slot->setTextFormat(Qt::PlainText);
        slot->setAttribute(Qt::WA_TranslucentBackground);
        slot->setGeometry(m_isIpad ? tablet : phone);
        QFont font = slot->font();
        font.setPixelSize(m_isIpad ? tabletSize : phoneSize);
        font.setBold(bold);
        slot->setFont(font);
    }
    return slot;
}

void MediaInfoTableViewCell::showAdditionalInfo(bool show)
{
    QLabel* title =
        label(m_title, QStringLiteral("title"), {120, 5, 240, 40}, {320, 5, 463, 80}, 15, 30, true);
    title->setWordWrap(true);
    // Hiding leaves the title as it is; only the other texts and the ratio mark go.
    if (!show) {
        for (QWidget* w : {static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_author),
                           static_cast<QWidget*>(m_duration), static_cast<QWidget*>(m_views),
                           static_cast<QWidget*>(m_ratio), static_cast<QWidget*>(m_likeView)}) {
            if (w)
                w->hide();
        }
        return;
    }
    // The title text is refreshed only when details are shown.
    title->setText(m_media ? m_media->title : QString());
    QLabel* description = label(m_description, QStringLiteral("description"), {120, 40, 230, 40},
                                {320, 80, 463, 80}, 12, 24, false);
    description->setWordWrap(true);
    description->setText(m_media ? m_media->description : QString());
    description->show();

    const auto row =
        m_media ? MyMediaList::sharedMyMediaList().mediaReport().rowFor(m_media->videoId) : nullptr;
    // The user's own vote from the personal list adds one: 3 up, 1 down and a like of one's own
    // give 4 of 5, shown as 80%.
    const int up = (m_media ? m_media->thumbsUp : 0) + (row && row->thumbUp() ? 1 : 0);
    const int down = (m_media ? m_media->thumbsDown : 0) + (row && row->thumbDown() ? 1 : 0);
    const auto ratio = ratioString(up, down);
    QLabel* ratioLabel =
        label(m_ratio, QStringLiteral("ratio"), {145, 75, 90, 20}, {365, 200, 224, 40}, 12, 24, true);
    ratioLabel->setStyleSheet(QStringLiteral("color: rgb(0, 148, 0);"));
    if (!m_likeView) {
        m_likeView = new platform::ImageView(this);
        m_likeView->setObjectName(QStringLiteral("likeView"));
        m_likeView->setImage(bundleImage(m_isIpad, QStringLiteral("mini-thumb")));
        m_likeView->setGeometry(m_isIpad ? QRect(320, 202, 39, 31) : QRect(120, 75, 19, 17));
    }
    ratioLabel->setText(ratio.value_or(QString()));
    // With no votes at all, both the ratio and its mini thumb disappear.
    ratioLabel->setVisible(ratio.has_value());
    m_likeView->setVisible(ratio.has_value());

    QLabel* views =
        label(m_views, QStringLiteral("views"), {220, 75, 130, 20}, {534, 200, 249, 40}, 12, 24, false);
    views->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    views->setStyleSheet(QStringLiteral("color: grey;"));
    const int viewCount = m_media ? m_media->viewCount : 0;
    // Zero or negative view counts show nothing.
    views->setText(viewCount < 1 ? QString() : viewCountString(viewCount));
    views->setVisible(viewCount >= 1);

    QLabel* author =
        label(m_author, QStringLiteral("author"), {120, 95, 100, 20}, {320, 240, 224, 40}, 12, 24, true);
    author->setStyleSheet(QStringLiteral("color: grey;"));
    author->setText(m_media ? m_media->author : QString());
    author->show();

    QLabel* duration =
        label(m_duration, QStringLiteral("duration"), {220, 95, 130, 20}, {534, 265, 224, 40}, 12, 24, false);
    duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    duration->setStyleSheet(QStringLiteral("color: grey;"));
    const int seconds = m_media ? m_media->duration : 0;
    duration->setText(seconds <= 0 ? QString() : durationString(seconds));
    duration->setVisible(seconds > 0);
    title->show();
}

std::optional<QString> MediaInfoTableViewCell::ratioString(int thumbsUp, int thumbsDown)
{
    // Summed in 64 bits so two large counters cannot overflow; a total below 1 means there is
    // nothing to show.
    const qint64 total = static_cast<qint64>(thumbsUp) + thumbsDown;
    if (total < 1)
        return std::nullopt;
    // The share is cut, not rounded: 2 up and 1 down give 66.67, shown as "66%".
    const float share = static_cast<float>(thumbsUp) / static_cast<float>(total) * 100.0f;
    return QStringLiteral("%1%").arg(static_cast<int>(share));
}

QString MediaInfoTableViewCell::viewCountString(int count)
{
    // Digits are grouped by the user's locale.
    return QStringLiteral("%1 views").arg(KsxLocalizationLib::getUserLocale().toString(count));
}

QString MediaInfoTableViewCell::durationString(int seconds)
{
    QString text;
    // Hours appear only from one hour on: 3725 gives "01:02:05", 59 gives "00:59", and exactly
    // 3600 gives "01:00:00".
    if (seconds >= 3600)
        text = QStringLiteral("%1:").arg(seconds / 3600, 2, 10, QLatin1Char('0'));
    const int rest = seconds % 3600;
    if (rest >= 60)
        text += QStringLiteral("%1:%2")
                    .arg(rest / 60, 2, 10, QLatin1Char('0'))
                    .arg(rest % 60, 2, 10, QLatin1Char('0'));
    else
        text += QStringLiteral("00:%1").arg(rest, 2, 10, QLatin1Char('0'));
    return text;
}

void MediaInfoTableViewCell::touchClose(int tag)
{
    if (!m_media)
        return;
    // Like and unlike each send an analytics event before the vote is stored.
    if (tag == TagLike) {
        KsxAnalitics::event(QStringLiteral("VideoGalleryFlags"),
                            {{QStringLiteral("flags"), QStringLiteral("up")}});
    } else if (tag == TagUnlike) {
        KsxAnalitics::event(QStringLiteral("VideoGalleryFlags"),
                            {{QStringLiteral("flags"), QStringLiteral("down")}});
        // Before the personal list changes, so the My tab still finds the row to remove.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("mediaThumbedDown"), {}, nullptr,
                                                           {{QStringLiteral("videoId"), m_media->videoId}});
    }
    // A local reference keeps the record for the whole update.
    const MediaInfoPtr media = m_media;
    MyMediaList::sharedMyMediaList().updateMedia(media, tag == TagLike, tag == TagUnlike, tag == TagFlag);
    // After a vote, the row drops its buttons and shows its details again.
    showButtons(false);
    showAdditionalInfo(true);
}

void MediaInfoTableViewCell::flagTouchDown()
{
    m_flagBtnTouchStart = platform::Clock::shared().now();
    platform::Scheduler& scheduler = platform::Scheduler::shared();
    // Cancelling first means a second press restarts the hold rather than adding a second
    // callback.
    scheduler.cancel(this, kFlagItem);
    scheduler.after(
        kReportHoldSeconds, this, [this] { flagItem(); }, kFlagItem);
}

void MediaInfoTableViewCell::flagTouchUp()
{
    platform::Scheduler::shared().cancel(this, kFlagItem);
    // A hold long enough for the timer to have run ends here without a hint.
    if (platform::Clock::shared().now() - m_flagBtnTouchStart >= kReportHoldSeconds)
        return;
    auto* hint = new platform::AlertView(
        QString(), QStringLiteral("Hold the button for 3 seconds to report this video as inappropriate."),
        QStringLiteral("OK"), {}, [this](platform::AlertView*, int index) { alertDismissed(index); });
    // The hint has only its OK button at index 0, which alertDismissed ignores.
    hint->setTag(kHintAlertTag);
    m_alert = hint;
    hint->show();
}

void MediaInfoTableViewCell::flagTouchCancel()
{
    platform::Scheduler::shared().cancel(this, kFlagItem);
}

void MediaInfoTableViewCell::flagItem()
{
    // NO is the cancel button at index 0 and YES is index 1, the only answer alertDismissed acts
    // on.
    auto* confirm = new platform::AlertView(
        QString(), QStringLiteral("Do you want to report this video as inappropriate?"), QStringLiteral("NO"),
        {QStringLiteral("YES")}, [this](platform::AlertView*, int index) { alertDismissed(index); });
    m_alert = confirm;
    confirm->show();
}

void MediaInfoTableViewCell::alertDismissed(int buttonIndex)
{
    // Any index above 0 counts as a confirmed report.
    if (buttonIndex <= 0 || !m_media)
        return;
    KsxAnalitics::event(QStringLiteral("VideoGalleryFlags"),
                        {{QStringLiteral("flags"), QStringLiteral("offensive")}});
    showButtons(false);
    showAdditionalInfo(true);
    const MediaInfoPtr media = m_media;
    // The report is announced before the personal list changes, the same order touchClose uses for
    // a dislike.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("mediaFlaggedAdInapropriate"), {},
                                                       nullptr,
                                                       {{QStringLiteral("videoId"), media->videoId}});
    MyMediaList::sharedMyMediaList().updateMedia(media, false, false, true);
}

void MediaInfoTableViewCell::showPromoAlertWithText(const QString& text)
{
    // The flag tells hidePromoAlert to bring back the after-load buttons.
    m_isPromoShown = true;
    showAdditionalInfo(false);
    showButtons(false);
    // The NO button and the text label are made together on first use; YES is checked on its own.
    if (!m_btnPromoNo) {
        m_btnPromoNo = MediaButton::customMediaButtonAtPosition(m_isIpad ? QPoint(360, 200) : QPoint(140, 70),
                                                                m_isIpad, this);
        m_btnPromoNo->setObjectName(QStringLiteral("btnPromoNo"));
        m_btnPromoNo->setText(QStringLiteral("NO"));
        QFont font = m_btnPromoNo->font();
        font.setPixelSize(m_isIpad ? 30 : 18);
        m_btnPromoNo->setFont(font);
        connect(m_btnPromoNo, &QAbstractButton::pressed, this, &MediaInfoTableViewCell::hidePromoAlert);
        m_promoText = new QLabel(this);
        m_promoText->setObjectName(QStringLiteral("promoText"));
        m_promoText->setTextFormat(Qt::PlainText);
        m_promoText->setWordWrap(true);
        m_promoText->setAlignment(Qt::AlignCenter);
        m_promoText->setGeometry(m_isIpad ? QRect(350, 0, 410, 200) : QRect(135, 0, 195, 70));
        QFont bold = m_promoText->font();
        bold.setPixelSize(m_isIpad ? 30 : 16);
        bold.setBold(true);
        m_promoText->setFont(bold);
    }
    if (!m_btnPromoYes) {
        m_btnPromoYes = MediaButton::customMediaButtonAtPosition(
            m_isIpad ? QPoint(560, 200) : QPoint(240, 70), m_isIpad, this);
        m_btnPromoYes->setObjectName(QStringLiteral("btnPromoYes"));
        m_btnPromoYes->setText(QStringLiteral("YES"));
        QFont font = m_btnPromoYes->font();
        font.setPixelSize(m_isIpad ? 30 : 18);
        font.setBold(true);
        m_btnPromoYes->setFont(font);
        connect(m_btnPromoYes, &QAbstractButton::pressed, this, &MediaInfoTableViewCell::openURL);
    }
    m_promoText->setText(text);
    for (QWidget* w : {static_cast<QWidget*>(m_promoText), static_cast<QWidget*>(m_btnPromoNo),
                       static_cast<QWidget*>(m_btnPromoYes)}) {
        w->show();
        w->raise();
    }
    // The title overlaps the promotion text's area, so it is hidden while the panel shows.
    if (m_title)
        m_title->hide();
}

void MediaInfoTableViewCell::hidePromoAlert()
{
    for (QWidget* w : {static_cast<QWidget*>(m_promoText), static_cast<QWidget*>(m_btnPromoNo),
                       static_cast<QWidget*>(m_btnPromoYes)}) {
        if (w)
            w->hide();
    }
    if (m_title)
        m_title->show();
    // Only a panel that was open returns the row to its after-load state, with details hidden and
    // buttons shown. When no panel was open, the call just hides the panel and restores the title.
    if (m_isPromoShown) {
        showAdditionalInfo(false);
        showButtons(true);
    }
    m_isPromoShown = false;
}

void MediaInfoTableViewCell::openURL()
{
    // Only a web address is handed to the browser; anything else is dropped with the panel.
    if (m_media && MediaInfo::isWebAddress(m_media->promoUrl))
        (void)KsxHttpProxyHelper::openUrl(m_media->promoUrl.trimmed());
    // The panel closes whether or not the address was opened.
    hidePromoAlert();
}

void MediaInfoTableViewCell::updateCell()
{
    // A changed vote on the shown record refreshes the counts and drops the buttons.
    showButtons(false);
    showAdditionalInfo(true);
}

#include "mediainfotableviewcell.moc"
