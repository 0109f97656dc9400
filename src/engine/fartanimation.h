#pragma once

#include "engine/cymbalanimation.h"

#include <memory>

// Cymbals that pick one of their sounds at each play and start it at frame 3; the third sound
// (index 2) is a long one, for which frames 4 and 5 play five more times before frame 6. Main
// thread only.
class FartAnimation : public CymbalAnimation
{
  public:
    static constexpr int kLongSoundIndex = 2;
    static constexpr int kLongSoundRepeats = 5;
    static constexpr int kLoopEndFrame = 6;
    static constexpr int kLoopStartFrame = 4;

    using CymbalAnimation::CymbalAnimation;

    static std::shared_ptr<FartAnimation> animationWithFolder(const QString& folder,
                                                              const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    // The sound picked at play.
    void playSound() override;

    [[nodiscard]] int fartCounter() const { return m_fartCounter; }
    [[nodiscard]] int fartSoundIndex() const { return m_fartSoundIndex; }

  protected:
    [[nodiscard]] int soundFrame() const override { return 3; }

  private:
    int m_fartCounter = 0;
    int m_fartSoundIndex = 0;
};
