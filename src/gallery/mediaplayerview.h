#pragma once

#include "mediainfo.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QVideoSink;

// Plays a gallery video in place, over the thumbnail. A media file plays through Qt Multimedia;
// an address that is not one (a service's web page) shows the title with a button that opens it
// in the desktop's browser. Only web addresses are played or opened. "loaded" comes once per
// load, when the video is ready or when the page button is shown.
class MediaPlayerView : public QWidget
{
    Q_OBJECT

  public:
    explicit MediaPlayerView(QWidget* parent = nullptr);
    ~MediaPlayerView() override;

    void load(const MediaInfoPtr& media);
    void stop();
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] bool showsPagePanel() const;

    // Off in unit tests: every load ends as a media file that is ready on the next turn of the
    // event loop, without a decoder.
    static void setPlaysMedia(bool plays);
    // Loads under way in the process: the media stack works in real time, so a driver of the
    // program on a virtual clock waits for them before moving time on.
    [[nodiscard]] static int loadsInFlight();

  signals:
    void loaded();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Shared by every player of the process.
    struct Playback
    {
        bool playsMedia = true;
        int loadsInFlight = 0;
    };
    static Playback& playback();

    void showPagePanel(bool offerOpening);
    void finishLoad();

    MediaInfoPtr m_media;
    QMediaPlayer* m_player = nullptr;
    // Frames are drawn by this view itself, so the video shows wherever the view is shown, the
    // stage's scaled window included (a native video widget stays black there).
    QVideoSink* m_video = nullptr;
    QImage m_frame;
    QWidget* m_panel = nullptr;
    QLabel* m_panelTitle = nullptr;
    QPushButton* m_openButton = nullptr;
    bool m_loadReported = true;
    bool m_playing = false;
};
