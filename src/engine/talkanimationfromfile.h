#pragma once

#include "engine/talkanimation.h"

#include <memory>
#include <vector>

// A talk animation for a fixed sound: each play computes the mouth values from the animation's
// first sound file, plays that sound once on the first tick and moves the mouth with it, then
// finishes after the last value (three closing values follow the sound). Main thread only.
class TalkAnimationFromFile : public TalkAnimation
{
  public:
    // Samples per mouth value (0.1 s at 22050 Hz) and the most that is analysed (15 s).
    static constexpr int kSampleRate = 22050;
    static constexpr int kBinSize = 2205;
    static constexpr int kMaxFrames = 330750;

    // The frames of `folder`; one pass.
    TalkAnimationFromFile(const QString& folder, const SoundNames& sounds);

    static std::shared_ptr<TalkAnimationFromFile> animationWithFolder(const QString& folder,
                                                                      const SoundNames& sounds);

    // Mouth values of 22050 Hz mono samples: one per whole 0.1 s block, then three zeros.
    [[nodiscard]] static std::vector<int> audioChunksFromSamples(const std::int16_t* samples, int count);

    // Reads the first sound and installs its mouth values. A sound that cannot be read, or is
    // empty, leaves the values of the previous play in place.
    void calcAudioChunksFromFile();
    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
};
