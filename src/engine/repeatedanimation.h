#pragma once

#include "engine/soundanimation.h"

#include <memory>

// An animation whose segment from `repeatStartFrame` on starts again when it is pressed again
// while it plays (the screen sets repeatAgain, or calls play again), with its sound restarting at
// `repeatSoundStartFrame`. The straw and the boxing glove. Main thread only.
class RepeatedAnimation : public SoundAnimation
{
  public:
    RepeatedAnimation(const QString& folder, const SoundNames& sounds);

    static std::shared_ptr<RepeatedAnimation> animationWithFolder(const QString& folder,
                                                                  const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    void playSound() override;
    void checkIfBetweenOtherAnimation(SoundAnimation* other) override;

    [[nodiscard]] int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    // Kept for the screen's settings; the segment always runs to the end of the frames.
    [[nodiscard]] int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    [[nodiscard]] int repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int frame) { m_repeatSoundStartFrame = frame; }
    [[nodiscard]] bool repeatAgain() const { return m_repeatAgain; }
    void setRepeatAgain(bool again) { m_repeatAgain = again; }
    [[nodiscard]] bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

  private:
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeatSoundStartFrame = -1;
    bool m_repeatAgain = false;
    bool m_isRepeatedAnimation = false;
    // The frame take on which a sound was last started, so that the clock's sound frame and the
    // repeat sound frame falling on the same take start the sound once.
    int m_soundTake = -1;
};
