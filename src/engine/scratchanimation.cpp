#include "engine/scratchanimation.h"

ScratchAnimation::ScratchAnimation(const QString& folder, const SoundNames& sounds)
    : SoundAnimation(folder, sounds)
{
    // The sound follows the frame taken, also after the jump back, so the clock does not start it.
    m_soundFrameStart = -1;
}

std::shared_ptr<ScratchAnimation> ScratchAnimation::animationWithFolder(const QString& folder,
                                                                        const SoundNames& sounds)
{
    return std::make_shared<ScratchAnimation>(folder, sounds);
}

void ScratchAnimation::play(platform::ImageView* view)
{
    m_isRepeatedAnimation = m_currentFrame > kScratchFrame && m_currentFrame < m_images.size();
    SoundAnimation::play(view);
}

QString ScratchAnimation::nextFramePath()
{
    if (m_isRepeatedAnimation) {
        m_isRepeatedAnimation = false;
        m_currentFrame = kScratchFrame;
    }
    if (m_currentFrame == kScratchFrame) {
        playSound();
    }
    return SoundAnimation::nextFramePath();
}
