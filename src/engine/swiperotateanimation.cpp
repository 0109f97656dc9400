#include "engine/swiperotateanimation.h"

std::shared_ptr<SwipeRotateAnimation> SwipeRotateAnimation::animationWithFolder(const QString& folder,
                                                                                const SoundNames& sounds)
{
    return std::make_shared<SwipeRotateAnimation>(folder, sounds);
}

void SwipeRotateAnimation::play(platform::ImageView* view)
{
    m_repeatAgain = false;
    SoundAnimation::play(view);
}

QString SwipeRotateAnimation::nextFramePath()
{
    if (!restartsNow()) {
        return SoundAnimation::nextFramePath();
    }
    m_repeatAgain = false;
    m_currentFrame = 0;
    if (m_soundFrameStart == 0) {
        playSound();
    }
    return SoundAnimation::nextFramePath();
}

void SwipeRotateAnimation::playSound()
{
    // The clock asks for the sound before it takes the frame; on the take that turns back to
    // frame 0 the sound belongs to the new turn, which starts it again when it reaches its frame.
    if (restartsNow()) {
        return;
    }
    SoundAnimation::playSound();
}
