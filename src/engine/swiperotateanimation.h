#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A rotation after a swipe that turns once more, from frame 0, when the user swipes again while
// it plays: the screen sets repeatAgain and the turn restarts once `repeatFrameRestart` is
// reached. Main thread only.
class SwipeRotateAnimation : public SoundAnimation
{
  public:
    using SoundAnimation::SoundAnimation;

    static std::shared_ptr<SwipeRotateAnimation> animationWithFolder(const QString& folder,
                                                                     const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    void playSound() override;

    [[nodiscard]] bool repeatAgain() const { return m_repeatAgain; }
    void setRepeatAgain(bool again) { m_repeatAgain = again; }
    [[nodiscard]] int repeatFrameRestart() const { return m_repeatFrameRestart; }
    void setRepeatFrameRestart(int frame) { m_repeatFrameRestart = frame; }

  private:
    [[nodiscard]] bool restartsNow() const { return m_repeatAgain && m_currentFrame >= m_repeatFrameRestart; }

    bool m_repeatAgain = false;
    int m_repeatFrameRestart = 0;
};
