/*
 * Each clock tick asks nextFramePath for a frame. It starts the sound once at frame 0 and plays
 * the ending once the delegate reports the finishing stage. Otherwise it loops, and it returns a
 * null path once the sound stops or never starts.
 */
#include "engine/gizmarhornanimation.h"

#include <algorithm>

std::shared_ptr<GizmarHornAnimation> GizmarHornAnimation::animationWithFolder(const QString& folder,
                                                                              const SoundNames& sounds)
{
    return std::make_shared<GizmarHornAnimation>(folder, sounds);
}

void GizmarHornAnimation::play(platform::ImageView* view)
{
    // A play while the last pass stood past repeatStartFrame counts as a repeat: with
    // repeatStartFrame 3 and frame 4, the next frame is taken from 3.
    m_isRepeatedAnimation = m_currentFrame < m_images.size() && m_currentFrame > m_repeatStartFrame;
    m_didStartPlayingAudio = false;
    m_soundRequested = false;
    m_framesWithoutSound = 0;
    // The sound decides when the horn ends.
    m_repeatCount = 0;
    SoundAnimation::play(view);
}

QString GizmarHornAnimation::finishPass()
{
    // A nil path with one pass left ends the animation at the clock's next tick.
    m_repeatCount = 1;
    return {};
}

QString GizmarHornAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        m_currentFrame = m_repeatStartFrame;
        m_isRepeatedAnimation = false;
    }
    const bool playing = m_delegate && m_delegate->animationIsAudioPlaying();
    if (playing) {
        m_didStartPlayingAudio = true;
    }
    if (!m_didStartPlayingAudio && m_currentFrame == 0) {
        playSound();
    }
    if (playing && m_delegate->animationIsAudioFinishingStage()) {
        if (m_playOutEnding) {
            // One frame further per tick, held at the last image: with 8 images, 6 becomes 7 and 7
            // stays 7.
            m_currentFrame = std::min(m_currentFrame + 1, std::max(int(m_images.size()) - 1, 0));
        } else {
            m_currentFrame = m_loopEndFrame;
        }
        return SoundAnimation::nextFramePath();
    }
    if (!playing && m_didStartPlayingAudio) {
        return finishPass();
    }
    // Counts only ticks before the sound was ever seen playing; with the limit of 30, the 31st
    // such tick ends the pass.
    if (!m_didStartPlayingAudio && ++m_framesWithoutSound > kSoundStartTimeoutFrames) {
        // No sound, or a player that never started: nothing will ever release the loop.
        return finishPass();
    }
    if (m_currentFrame >= m_loopEndFrame) {
        // With a loop from 3 to 5, frame 5 goes back to 3, so frames 3 and 4 repeat.
        m_currentFrame = m_loopStartFrame;
    }
    return SoundAnimation::nextFramePath();
}

bool GizmarHornAnimation::shouldPlayNextFrame(const QString& path)
{
    if (m_playOutEnding && !path.isNull()) {
        return true;
    }
    return SoundAnimation::shouldPlayNextFrame(path);
}

void GizmarHornAnimation::playSound()
{
    if (m_soundRequested) {
        return;
    }
    m_soundRequested = true;
    SoundAnimation::playSound();
}

void GizmarHornAnimation::checkIfBetweenOtherAnimation(SoundAnimation* other)
{
    // Frame 0 keeps the next play from counting as a repeat.
    if (other && other != this) {
        m_currentFrame = 0;
    }
}
