#pragma once

#include "ads/ksxvideoadcontroller.h"
#include "engine/pimsyanimatedview.h"

#include <QStringList>

#include <memory>
#include <optional>

// The picture of the TV behind the anchors, at its own recording layer. In ad mode it plays the
// ready clips of the video-ad list in turn with the intro as every fourth clip, and a touch
// opens the clip's link; in user-video mode it loops the frames the user's video was cut into,
// with the intro after every three loops. Every finished clip starts the next. Main thread only.
class VideoAdAnimatedView : public PimsyAnimatedView
{
    Q_OBJECT

  public:
    // Ad mode.
    explicit VideoAdAnimatedView(int layerIndex, QWidget* parent = nullptr);
    // User-video mode with the given frames; without frames (std::nullopt), ad mode.
    VideoAdAnimatedView(int layerIndex, const std::optional<QStringList>& frames, QWidget* parent = nullptr);

    void play() override;
    void pauseMe();
    void animationDidFinish(SoundAnimation* animation) override;

    // The clip frames of a folder: its ".jpg" files not beginning with "._", in natural order
    // ("f2.jpg" before "f10.jpg"), whatever order the file system lists them in.
    [[nodiscard]] static QStringList getAnimationImages(const QString& folder);

    // Plays one clip; false when it has no frames.
    bool playVideoAd(const std::shared_ptr<KsxVideoAd>& ad);
    // User-video mode: the user's frames again, or the intro when its turn has come.
    void playAgain();

    [[nodiscard]] const std::optional<KsxVideoAdList>& videoAds() const { return m_videoAds; }
    [[nodiscard]] int videoAdsIndex() const { return m_videoAdsIndex; }
    [[nodiscard]] int videoAdsPlayCount() const { return m_videoAdsPlayCount; }
    [[nodiscard]] const std::shared_ptr<KsxVideoAd>& currentVideoAd() const { return m_currentVideoAd; }
    [[nodiscard]] const std::shared_ptr<SoundAnimation>& userAnimation() const { return m_userAnimation; }
    [[nodiscard]] bool isUserVideoMode() const { return !m_videoAds.has_value(); }

  protected:
    // A touch on a clip with a link opens it while the clips play whole.
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // The clip's animation as it plays now (whole or short), made once for the clip; none
    // when it has no frames.
    std::shared_ptr<SoundAnimation> clipAnimation(const std::shared_ptr<KsxVideoAd>& ad);
    void prefetchClips();
    void playNextAd();
    void adClick();

    // Ad mode holds a list (possibly empty); user-video mode none.
    std::optional<KsxVideoAdList> m_videoAds;
    int m_videoAdsIndex = -1;
    int m_videoAdsPlayCount = 0;
    std::shared_ptr<KsxVideoAd> m_currentVideoAd;
    std::shared_ptr<SoundAnimation> m_userAnimation;
};
