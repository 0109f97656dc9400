/*
 * Restarts the segment from repeatStartFrame when the animation is played again mid-segment or
 * repeatAgain is set. play notes whether the frame had passed that point. nextFramePath makes the
 * jump on the next take and starts the sound at repeatSoundStartFrame. playSound lets only one
 * sound start per frame take.
 */
#include "engine/repeatedanimation.h"

RepeatedAnimation::RepeatedAnimation(const QString& folder, const SoundNames& sounds)
    : SoundAnimation(folder, sounds)
{
    // The repeat sound frame starts the sound, also on the first pass.
    m_soundFrameStart = -1;
}

std::shared_ptr<RepeatedAnimation> RepeatedAnimation::animationWithFolder(const QString& folder,
                                                                          const SoundNames& sounds)
{
    return std::make_shared<RepeatedAnimation>(folder, sounds);
}

void RepeatedAnimation::play(platform::ImageView* view)
{
    m_repeatAgain = false;
    // This is read before the base play resets the frame, so it sees where the previous run stood.
    m_isRepeatedAnimation = m_currentFrame < m_images.size() && m_currentFrame > m_repeatStartFrame;
    m_soundTake = -1;
    SoundAnimation::play(view);
}

QString RepeatedAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation || m_repeatAgain) {
        m_currentFrame = m_repeatStartFrame;
        m_isRepeatedAnimation = false;
        m_repeatAgain = false;
    }
    if (m_currentFrame == m_repeatSoundStartFrame) {
        playSound();
    }
    return SoundAnimation::nextFramePath();
}

void RepeatedAnimation::playSound()
{
    if (m_soundTake == m_animationFrameCount) {
        return;
    }
    m_soundTake = m_animationFrameCount;
    SoundAnimation::playSound();
}

void RepeatedAnimation::checkIfBetweenOtherAnimation(SoundAnimation* other)
{
    if (other && other != this) {
        m_currentFrame = 0;
    }
}
