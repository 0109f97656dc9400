/*
 * Picks a random sound at each play; for the long one, nextFramePath sends frame 6 back to frame 4
 * until the counter set at play runs out.
 */
#include "engine/fartanimation.h"

#include "platform/foundation/random.h"

std::shared_ptr<FartAnimation> FartAnimation::animationWithFolder(const QString& folder,
                                                                  const SoundNames& sounds)
{
    return std::make_shared<FartAnimation>(folder, sounds);
}

void FartAnimation::play(platform::ImageView* view)
{
    const auto count = m_soundIDs ? std::uint32_t(m_soundIDs->size()) : 0u;
    // With no sounds the index is 0, which playSound's size check then skips.
    m_fartSoundIndex = count > 0 ? int(platform::Random::shared().next32() % count) : 0;
    // Only the long sound repeats: any other leaves the counter at 0, so nextFramePath never
    // loops.
    m_fartCounter = m_fartSoundIndex == kLongSoundIndex ? kLongSoundRepeats : 0;
    CymbalAnimation::play(view);
}

QString FartAnimation::nextFramePath()
{
    if (m_currentFrame == kLoopEndFrame && m_fartCounter > 0) {
        --m_fartCounter;
        m_currentFrame = kLoopStartFrame;
    }
    return CymbalAnimation::nextFramePath();
}

void FartAnimation::playSound()
{
    if (m_soundIDs && m_fartSoundIndex < m_soundIDs->size()) {
        audioQueuePlayFile(m_soundIDs->at(m_fartSoundIndex));
    }
}
