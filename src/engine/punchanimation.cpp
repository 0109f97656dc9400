/*
 * Counts punches by the time between them and walks the frames in one of two ways. A short punch
 * goes out and back, and a full punch runs straight through with the fall and star sounds. play
 * sets the count from the gap since the last punch and clears the direction and fall flags.
 * nextFramePath moves the frame itself and then takes one step back, because playNextFrame adds
 * one after each call.
 */
#include "engine/punchanimation.h"

#include "platform/foundation/clock.h"

#include <algorithm>

namespace {

constexpr int kMaxPunchCount = 100;

} // namespace

std::shared_ptr<PunchAnimation> PunchAnimation::animationWithFolder(const QString& folder,
                                                                    const SoundNames& sounds)
{
    return std::make_shared<PunchAnimation>(folder, sounds);
}

void PunchAnimation::play(platform::ImageView* view)
{
    const double now = platform::Clock::shared().now();
    // Within 1.5 s the count just grows; otherwise it wraps modulo 4. For example, a slow punch
    // after count 2 gives 3 (full), after 3 gives 0, and after 5 gives 2.
    m_punchCount = now - m_lastPunchTime < kQuickPunchSeconds ? m_punchCount + 1 : (m_punchCount + 1) % 4;
    m_lastPunchTime = now;
    m_reverseAnimation = false;
    m_didFall = false;
    SoundAnimation::play(view);
}

QString PunchAnimation::nextFramePath()
{
    // The frame moves here; the clock's own step after this call is taken back below.
    if (m_reverseAnimation) {
        m_currentFrame -= 1;
    } else {
        m_currentFrame += 1;
        if (!fullPunch() && m_currentFrame >= kTurnFrame) {
            m_reverseAnimation = true;
        }
    }
    if (fullPunch() && !m_reverseAnimation) {
        if (m_currentFrame == kFallFrame) {
            m_didFall = true;
            audioQueuePlayFile(getSoundPath(QStringLiteral("fall")));
        } else if (m_currentFrame == kStarsFrame) {
            audioQueuePlayFile(getSoundPath(QStringLiteral("p_stars2s")));
        }
    }
    QString path = SoundAnimation::nextFramePath();
    m_currentFrame -= 1;
    return path;
}

void PunchAnimation::playSound()
{
    if (!m_reverseAnimation) {
        SoundAnimation::playSound();
    }
}

void PunchAnimation::addToPunchCount(int change)
{
    m_punchCount = std::clamp(m_punchCount + change, 0, kMaxPunchCount);
    if (change <= 0) {
        // Capping at 1 means the next punch cannot be full: quick or slow, it reaches at most 2,
        // and fullPunch needs 3.
        m_punchCount = std::min(m_punchCount, 1);
    } else {
        m_lastPunchTime = platform::Clock::shared().now();
    }
}
