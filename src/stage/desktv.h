#pragma once

#include <QPointer>
#include <QStringList>

class VellumcastViewController;
class VideoAdAnimatedView;

// The news desk's TV: a video-ad view over the desk's TV rectangle at its own recording layer,
// in ad mode until the user has cut a video of their own, started, paused, hidden and rebuilt
// with the stage. Main thread only.
class DeskTv
{
  public:
    // The TV's recording layer.
    static constexpr int kLayer = 44;

    explicit DeskTv(VellumcastViewController& desk);
    DeskTv(const DeskTv&) = delete;
    DeskTv& operator=(const DeskTv&) = delete;

    // A new TV in place of the old one: the user's video when there are frames, else the ads.
    void rebuild(const QStringList& userVideoFrames);
    void play();
    void pause();
    void remove();
    // Hidden while the recorded show replays, since the replay draws the recorded TV.
    void setHidden(bool hidden);
    [[nodiscard]] VideoAdAnimatedView* view() const { return m_view; }

  private:
    VellumcastViewController& m_desk;
    QPointer<VideoAdAnimatedView> m_view;
};
