#pragma once

#include "engine/soundanimation.h"

#include <memory>

// Cymbals: the crash sound starts at frame 2. Played again while it runs, the next frame jumps
// to 9, and on reaching 10 it goes back to 2 for another crash. Main thread only.
class CymbalAnimation : public SoundAnimation
{
  public:
    static constexpr int kReplayFrame = 9;
    static constexpr int kBackFromFrame = 10;
    static constexpr int kBackToFrame = 2;

    CymbalAnimation(const QString& folder, const SoundNames& sounds);

    static std::shared_ptr<CymbalAnimation> animationWithFolder(const QString& folder,
                                                                const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;

    [[nodiscard]] bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

  protected:
    // The frame whose take starts the sound.
    [[nodiscard]] virtual int soundFrame() const { return 2; }

  private:
    bool m_isRepeatedAnimation = false;
    bool m_goBack = false; // a replay has jumped ahead and goes back on reaching kBackFromFrame
};
