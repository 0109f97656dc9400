#pragma once

#include "engine/soundanimation.h"

#include <memory>

// An animation that loops until it is paused; every pass after the first starts at
// `repeatFrameRestart` instead of frame 0, so an opening plays once. Main thread only.
class InfiniteAnimation : public SoundAnimation
{
  public:
    using SoundAnimation::SoundAnimation;

    void play(platform::ImageView* view) override;
    [[nodiscard]] bool shouldPlayNextFrame(const QString& path) override;

    [[nodiscard]] int repeatFrameRestart() const { return m_repeatFrameRestart; }
    void setRepeatFrameRestart(int frame) { m_repeatFrameRestart = frame; }
    [[nodiscard]] bool didStart() const { return m_didStart; }

  private:
    int m_repeatFrameRestart = 0;
    bool m_didStart = false;
};
