#pragma once

#include "engine/soundanimation.h"

#include <memory>
#include <mutex>
#include <vector>

// An anchor's mouth moving with a voice: each frame tick shows the mouth frame for the next
// mouth value (one value per 0.1 s of voice: a level 0..31 shifted left by 10). After the last
// value it shows the closed mouth (frame 0) until it is paused. The voice pipeline hands the
// values over on the recorder's thread; everything else runs on the main thread.
//
// The talk frame folder holds at least 16 frames: 0 closed, 1 to 4 quiet shapes, 4 to 9 the mid
// levels, 10 to 15 the loud ones.
class TalkAnimation : public SoundAnimation
{
  public:
    using AudioChunks = std::shared_ptr<const std::vector<int>>;

    // Loops (repeat count 0) over the frames of `folder`; no sounds.
    TalkAnimation(bool pngs, const QString& folder);
    // The folder "talk".
    explicit TalkAnimation(bool pngs = false);

    // Which frame a mouth value shows; values below 4000 give a random quiet shape.
    [[nodiscard]] static int frameIndexForChunk(int value);

    // Replaces the mouth values with max(count, 1) values from `chunks` (a count of 0 or less
    // keeps the first one). `chunksToRepeatAtEnd` is taken for the pipeline's call shape and not
    // used. Called on the recorder thread; safe against the frame clock reading the values.
    void setAudioChunks(const int* chunks, int count, int chunksToRepeatAtEnd);
    // The current values as a whole; the list stays valid while held, whatever replaces it.
    [[nodiscard]] AudioChunks audioChunks() const;

    [[nodiscard]] QString nextFramePath() override;
    void play(platform::ImageView* view) override;
    [[nodiscard]] bool isTalkAnimationOutOfSoundBins() const;
    void resetTalkAnimation() { m_totalFramesPlayed = 0; }
    [[nodiscard]] QString getImageAtIndex(int index) const;
    [[nodiscard]] int totalFramesPlayed() const { return m_totalFramesPlayed; }

  protected:
    // For a talk animation on a fixed sound: the frames of `folder` and its sounds.
    TalkAnimation(const QString& folder, const SoundNames& sounds);

  private:
    // Guards m_audioChunks: the recorder thread replaces the list while the frame clock reads.
    mutable std::mutex m_audioChunksMutex;
    AudioChunks m_audioChunks;
    int m_totalFramesPlayed = 0;
};
