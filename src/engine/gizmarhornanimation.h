#pragma once

#include "engine/soundanimation.h"

#include <memory>

// Frames that follow a held, looped sound (the horn). While the sound is pending or plays and the
// button is held, frames `loopStartFrame` to `loopEndFrame` - 1 loop; once the player reports the
// release (animationIsAudioFinishingStage) the ending plays out (`playOutEnding`) or the loop end
// frame is held; when the sound has stopped the animation finishes. The delegate answers the two
// questions from the player's state. Main thread only.
class GizmarHornAnimation : public SoundAnimation
{
  public:
    // Frames taken without the player ever reporting the sound as playing, after which the sound
    // counts as failed and the horn finishes instead of looping for ever.
    static constexpr int kSoundStartTimeoutFrames = 30;

    using SoundAnimation::SoundAnimation;

    static std::shared_ptr<GizmarHornAnimation> animationWithFolder(const QString& folder,
                                                                    const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    [[nodiscard]] bool shouldPlayNextFrame(const QString& path) override;
    void playSound() override;
    void checkIfBetweenOtherAnimation(SoundAnimation* other) override;

    [[nodiscard]] int loopStartFrame() const { return m_loopStartFrame; }
    void setLoopStartFrame(int frame) { m_loopStartFrame = frame; }
    [[nodiscard]] int loopEndFrame() const { return m_loopEndFrame; }
    void setLoopEndFrame(int frame) { m_loopEndFrame = frame; }
    [[nodiscard]] int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    [[nodiscard]] bool playOutEnding() const { return m_playOutEnding; }
    void setPlayOutEnding(bool playOut) { m_playOutEnding = playOut; }
    [[nodiscard]] bool didStartPlayingAudio() const { return m_didStartPlayingAudio; }
    [[nodiscard]] bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }

  private:
    [[nodiscard]] QString finishPass();

    int m_loopStartFrame = 3;
    int m_loopEndFrame = 5;
    int m_repeatStartFrame = 3;
    bool m_playOutEnding = false;
    bool m_didStartPlayingAudio = false;
    bool m_isRepeatedAnimation = false;
    // One sound per press: the clock's sound frame, the horn's own start at frame 0 and a loop
    // that wraps to frame 0 must not start the sound again while it plays.
    bool m_soundRequested = false;
    int m_framesWithoutSound = 0;
};
