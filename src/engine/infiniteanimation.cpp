#include "engine/infiniteanimation.h"

void InfiniteAnimation::play(platform::ImageView* view)
{
    m_didStart = true;
    m_repeatCount = 0;
    SoundAnimation::play(view);
}

bool InfiniteAnimation::shouldPlayNextFrame(const QString& path)
{
    const bool go = SoundAnimation::shouldPlayNextFrame(path);
    // A looping pass that has ended turns back to frame 0; the next one starts further on.
    if (m_currentFrame == 0) {
        m_currentFrame = m_repeatFrameRestart;
    }
    return go;
}
