#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A start, a middle segment (`repeatStartFrame` to `repeatEndFrame`) played a random number of
// extra times, and an end; each part may have its own sounds. Main thread only.
class RandomRepeatedAnimation : public SoundAnimation
{
  public:
    RandomRepeatedAnimation(const QString& folder, const SoundNames& sounds);
    // Start, repeat and end sounds; the start sounds are the animation's own sound list.
    RandomRepeatedAnimation(const QString& folder, const SoundNames& startSounds,
                            const SoundNames& repeatSounds, const SoundNames& endSounds);

    static std::shared_ptr<RandomRepeatedAnimation> animationWithFolder(const QString& folder,
                                                                        const SoundNames& startSounds,
                                                                        const SoundNames& repeatSounds,
                                                                        const SoundNames& endSounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    [[nodiscard]] bool shouldPlayNextFrame(const QString& path) override;
    // Picks from the start, repeat or end sounds by the current frame.
    void playSound() override;

    [[nodiscard]] int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int frame) { m_repeatStartFrame = frame; }
    [[nodiscard]] int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int frame) { m_repeatEndFrame = frame; }
    [[nodiscard]] int repeateSoundFrameStart() const { return m_repeateSoundFrameStart; }
    void setRepeateSoundFrameStart(int frame) { m_repeateSoundFrameStart = frame; }
    [[nodiscard]] int endedSoundFrameStart() const { return m_endedSoundFrameStart; }
    void setEndedSoundFrameStart(int frame) { m_endedSoundFrameStart = frame; }
    [[nodiscard]] int minRepeatCount() const { return m_minRepeatCount; }
    void setMinRepeatCount(int count) { m_minRepeatCount = count; }
    [[nodiscard]] int variableRepeatCount() const { return m_variableRepeatCount; }
    void setVariableRepeatCount(int count) { m_variableRepeatCount = count; }
    [[nodiscard]] int randomRepeatCount() const { return m_randomRepeatCount; }
    void setRandomRepeatCount(int count) { m_randomRepeatCount = count; }
    // Resolved paths, like soundIDs.
    [[nodiscard]] const SoundNames& repeatedSounds() const { return m_repeatedSounds; }
    [[nodiscard]] const SoundNames& afterRepeatSounds() const { return m_afterRepeatSounds; }

  protected:
    int m_repeatStartFrame = 0;
    int m_repeatEndFrame = 0;
    int m_repeateSoundFrameStart = 0;
    int m_endedSoundFrameStart = 0;
    int m_minRepeatCount = 0;
    int m_variableRepeatCount = 0;
    int m_randomRepeatCount = 0;
    SoundNames m_repeatedSounds;
    SoundNames m_afterRepeatSounds;

  private:
    void playOneOf(const SoundNames& paths);
    // The frame take on which a sound was last started: the clock's sound frame and the segment
    // sound frames falling on one take start one sound.
    int m_soundTake = -1;
};
