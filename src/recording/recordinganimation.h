#pragma once

#include "engine/soundanimation.h"

#include <QPointer>
#include <QString>

#include <map>

class AnimRecording;
namespace platform {
class ImageView;
}

// Plays a finished recording back on the stage: each frame's base picture goes on the stage's
// image view through the ordinary frame clock, and its overlay pictures on views laid over it,
// one per layer, at their recorded place and opacity. The clock waits for the player's
// "playbackQueueStarted" so that pictures and sound start together. Main thread only.
class RecordingAnimation : public SoundAnimation
{
  public:
    explicit RecordingAnimation(AnimRecording* recording);
    ~RecordingAnimation() override;

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    void onAnimationFinished() override;

    void hideAllLayerViews();
    void subLayersCleanup();
    // The overlay view of a layer, made (hidden, empty) when missing.
    [[nodiscard]] platform::ImageView* getImageViewForLayerImage(const QString& key);

    [[nodiscard]] AnimRecording* animRecording() const { return m_animRecording; }
    void setAnimRecording(AnimRecording* recording) { m_animRecording = recording; }
    [[nodiscard]] int totalFramesPlayed() const { return m_totalFramesPlayed; }
    [[nodiscard]] const std::map<QString, QPointer<platform::ImageView>>& layerViews() const
    {
        return m_layerViews;
    }

  private:
    AnimRecording* m_animRecording = nullptr;
    int m_totalFramesPlayed = 0;
    std::map<QString, QPointer<platform::ImageView>> m_layerViews;
    QPointer<platform::ImageView> m_baseImgView;
};
