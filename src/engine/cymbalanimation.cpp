/*
 * Cymbal animation that plays the crash itself when the sound frame is taken, rather than from the
 * clock. A replay mid-run jumps ahead to kReplayFrame and then loops back to kBackToFrame, so the
 * crash sounds again.
 */
#include "engine/cymbalanimation.h"

CymbalAnimation::CymbalAnimation(const QString& folder, const SoundNames& sounds)
    : SoundAnimation(folder, sounds)
{
    // The sound follows the frame taken, also after the jumps, so the clock does not start it.
    m_soundFrameStart = -1;
}

std::shared_ptr<CymbalAnimation> CymbalAnimation::animationWithFolder(const QString& folder,
                                                                      const SoundNames& sounds)
{
    return std::make_shared<CymbalAnimation>(folder, sounds);
}

void CymbalAnimation::play(platform::ImageView* view)
{
    // Playing mid-run (past frame 0, not past the last) marks a replay. Played at frame 5, the
    // next frames are 9, then 10, then back to 2.
    m_isRepeatedAnimation = m_currentFrame > 0 && m_currentFrame < m_images.size();
    m_goBack = false;
    SoundAnimation::play(view);
}

QString CymbalAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        m_isRepeatedAnimation = false;
        m_goBack = true;
        m_currentFrame = kReplayFrame;
    } else if (m_goBack && m_currentFrame == kBackFromFrame) {
        m_goBack = false;
        m_currentFrame = kBackToFrame;
    }
    // Checked after the jumps, so arriving at frame 2 from 10 plays the crash again.
    if (m_currentFrame == soundFrame()) {
        playSound();
    }
    return SoundAnimation::nextFramePath();
}
