#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A scratch whose sound starts at frame 20; played again while it is past that frame, it goes
// back to frame 20 and scratches again. Main thread only.
class ScratchAnimation : public SoundAnimation
{
  public:
    static constexpr int kScratchFrame = 20;

    ScratchAnimation(const QString& folder, const SoundNames& sounds);

    static std::shared_ptr<ScratchAnimation> animationWithFolder(const QString& folder,
                                                                 const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;

    [[nodiscard]] bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

  private:
    bool m_isRepeatedAnimation = false;
};
