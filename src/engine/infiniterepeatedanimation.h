#pragma once

#include "engine/randomrepeatedanimation.h"

#include <memory>

// A RandomRepeatedAnimation whose middle segment repeats for as long as the button is held: the
// screen sets stopLooping on release (and clears it on a new press), then the end plays. The
// squirt. Main thread only.
class InfiniteRepeatedAnimation : public RandomRepeatedAnimation
{
  public:
    using RandomRepeatedAnimation::RandomRepeatedAnimation;

    static std::shared_ptr<InfiniteRepeatedAnimation> animationWithFolder(const QString& folder,
                                                                          const SoundNames& startSounds,
                                                                          const SoundNames& repeatSounds,
                                                                          const SoundNames& endSounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;

    [[nodiscard]] bool stopLooping() const { return m_stopLooping; }
    void setStopLooping(bool stop) { m_stopLooping = stop; }
    // Jumps to the end of the middle segment on the next frame.
    [[nodiscard]] bool skipLoop() const { return m_skipLoop; }
    void setSkipLoop(bool skip) { m_skipLoop = skip; }

  private:
    bool m_stopLooping = false;
    bool m_skipLoop = false;
};
