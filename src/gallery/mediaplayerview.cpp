/*
 * Plays one video inside a black widget and scales each decoded frame to fit. Otherwise it shows a
 * page panel with the title and, when offered, a button that opens the address in the browser. The
 * playback switch and a count of unfinished loads live in one shared Playback instance used by all
 * player views. Each load raises the count and is settled at most once: finishLoad lowers it and
 * emits loaded, or stop lowers it when a load is abandoned, with m_loadReported keeping either
 * from counting twice. With playsMedia off, a web address is reported as playing on the next
 * event-loop turn and the media backend is never touched.
 */
#include "mediaplayerview.h"

#include "platform/foundation/log.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

MediaPlayerView::Playback& MediaPlayerView::playback()
{
    return platform::SharedInstance<Playback>::orDefault();
}

int MediaPlayerView::loadsInFlight()
{
    return playback().loadsInFlight;
}

MediaPlayerView::MediaPlayerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mediaPlayer"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // The page panel of a video that does not play here: its title and the way to the page, in
    // the gallery's own sizes, the button drawn as one.
    const bool tablet = platform::Device::isTablet();
    m_panel = new QWidget(this);
    auto* layout = new QVBoxLayout(m_panel);
    // Tablet panels get 14 px margins and spacing, and phone panels get 3 px margins and 5 px
    // spacing.
    layout->setContentsMargins(tablet ? 14 : 3, tablet ? 14 : 3, tablet ? 14 : 3, tablet ? 14 : 3);
    layout->setSpacing(tablet ? 14 : 5);
    m_panelTitle = new QLabel(m_panel);
    m_panelTitle->setObjectName(QStringLiteral("mediaPanelTitle"));
    m_panelTitle->setTextFormat(Qt::PlainText);
    m_panelTitle->setWordWrap(true);
    m_panelTitle->setAlignment(Qt::AlignCenter);
    // A style sheet sets the font too, or it would put back the default one.
    m_panelTitle->setStyleSheet(QStringLiteral("color: white; font: bold %1px;").arg(tablet ? 24 : 10));
    m_openButton = new QPushButton(tr("Open in browser"), m_panel);
    m_openButton->setObjectName(QStringLiteral("btnOpenVideo"));
    // The arguments fill in order: font, corner radius, vertical padding, horizontal padding and
    // focus border width. On a tablet these are 20, 8, 8, 16 and 3 px.
    m_openButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgb(0, 96, 200); font: bold %1px;"
                       " border: 1px solid white; border-radius: %2px; padding: %3px %4px; }"
                       "QPushButton:pressed { background: rgb(0, 64, 140); }"
                       "QPushButton:focus { border: %5px solid rgb(255, 160, 0); }")
            .arg(tablet ? 20 : 9)
            .arg(tablet ? 8 : 4)
            .arg(tablet ? 8 : 3)
            .arg(tablet ? 16 : 3)
            .arg(tablet ? 3 : 2));
    layout->addStretch();
    layout->addWidget(m_panelTitle);
    layout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    m_panel->hide();
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        // The address is checked again at click time, because m_media changes with each load.
        if (m_media && MediaInfo::isWebAddress(m_media->mediaUrl))
            platform::Application::shared().openURL(QUrl(m_media->mediaUrl.trimmed()));
    });
}

MediaPlayerView::~MediaPlayerView()
{
    stop();
}

void MediaPlayerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel always covers the whole view, so it hides any last frame beneath it.
    m_panel->setGeometry(rect());
}

void MediaPlayerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Example: a 1920×1080 frame in a 320×320 view scales to 320×180 and is drawn at y (320 − 180)
    // / 2 = 70.
    const QSize fitted = m_frame.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                m_frame);
}

void MediaPlayerView::setPlaysMedia(bool plays)
{
    // The switch is shared by every view and is read only when a load starts.
    playback().playsMedia = plays;
}

bool MediaPlayerView::showsPagePanel() const
{
    return !m_panel->isHidden();
}

void MediaPlayerView::load(const MediaInfoPtr& media)
{
    // Stopping first settles a previous unfinished load, so the counter then holds just this
    // load's increment.
    stop();
    m_media = media;
    m_loadReported = false;
    ++playback().loadsInFlight;
    // A missing media item or a non-web address gets the panel without an open button and is
    // reported loaded at once.
    if (!media || !MediaInfo::isWebAddress(media->mediaUrl)) {
        platform::Log::write(platform::Log::Level::Warning,
                             QStringLiteral("gallery: not a web address, not played: %1")
                                 .arg(media ? media->videoId : QString()));
        showPagePanel(false);
        return;
    }
    if (!playback().playsMedia) {
        // loaded is emitted later, as it is on the real path, and with this view as context the
        // call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_playing = true;
            platform::Trace::event(QStringLiteral("video-playing"), m_media->videoId);
            finishLoad();
        });
        return;
    }
    m_panel->hide();
    // The player, the sink and their connections are made once per view and reused by later loads.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_video = new QVideoSink(this);
        m_player->setVideoSink(m_video);
        connect(m_video, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            m_frame = frame.toImage();
            update();
        });
        // Playing starts once the source has loaded; the load counts as done when a picture or a
        // sound turns up in it. A web page "loads" too, then fails to decode: it gets the panel.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia)
                m_player->play();
            else if (status == QMediaPlayer::InvalidMedia && !m_playing)
                showPagePanel(true);
        });
        const auto streamFound = [this](bool found) {
            // Only the first stream found settles the load, and a later audio or video change is
            // ignored.
            if (!found || m_playing || m_loadReported)
                return;
            m_playing = true;
            platform::Trace::event(QStringLiteral("video-playing"), m_media->videoId);
            finishLoad();
        };
        connect(m_player, &QMediaPlayer::hasVideoChanged, this, streamFound);
        connect(m_player, &QMediaPlayer::hasAudioChanged, this, streamFound);
        connect(
            m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                // A clip that played keeps its last picture when the stream falters later on.
                if (error == QMediaPlayer::NoError || m_playing)
                    return;
                platform::Log::write(
                    platform::Log::Level::Info,
                    QStringLiteral("gallery: %1 is not a playable file (%2)").arg(m_media->videoId, text));
                showPagePanel(true);
            });
    }
    // Clearing the frame keeps the previous video's last picture from showing while the new source
    // loads.
    m_frame = QImage();
    m_player->setSource(QUrl(media->mediaUrl.trimmed()));
}

void MediaPlayerView::showPagePanel(bool offerOpening)
{
    // Stopping the player ends new frames, so nothing repaints over the panel.
    if (m_player)
        m_player->stop();
    m_frame = QImage();
    m_playing = false;
    m_panelTitle->setText(m_media ? m_media->title : QString());
    m_openButton->setVisible(offerOpening);
    m_panel->setGeometry(rect());
    m_panel->show();
    m_panel->raise();
    finishLoad();
}

void MediaPlayerView::finishLoad()
{
    // This guard makes a second report from a stream signal, an error or the panel emit nothing
    // and leave the count alone.
    if (m_loadReported)
        return;
    m_loadReported = true;
    --playback().loadsInFlight;
    emit loaded();
}

void MediaPlayerView::stop()
{
    if (m_player) {
        m_player->stop();
        // Setting an empty source makes the player let go of the old stream.
        m_player->setSource(QUrl());
    }
    m_playing = false;
    // An abandoned load that never reported gives back its count here.
    if (!m_loadReported)
        --playback().loadsInFlight;
    m_loadReported = true;
}
