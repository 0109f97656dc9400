#include "engine/infiniterepeatedanimation.h"

namespace {

// Enough repeats left that the segment always loops again while the button is held; the count
// is refreshed on every frame.
constexpr int kHeldRepeats = 10;

} // namespace

std::shared_ptr<InfiniteRepeatedAnimation>
InfiniteRepeatedAnimation::animationWithFolder(const QString& folder, const SoundNames& startSounds,
                                               const SoundNames& repeatSounds, const SoundNames& endSounds)
{
    return std::make_shared<InfiniteRepeatedAnimation>(folder, startSounds, repeatSounds, endSounds);
}

void InfiniteRepeatedAnimation::play(platform::ImageView* view)
{
    m_stopLooping = false;
    m_skipLoop = false;
    RandomRepeatedAnimation::play(view);
}

QString InfiniteRepeatedAnimation::nextFramePath()
{
    m_randomRepeatCount = m_stopLooping ? 0 : kHeldRepeats;
    if (m_skipLoop) {
        m_currentFrame = m_repeatEndFrame;
        m_skipLoop = false;
    }
    return RandomRepeatedAnimation::nextFramePath();
}
