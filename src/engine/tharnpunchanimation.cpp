/*
 * Counts punches by the time between them. nextPunchCount compares now with the last punch: within
 * 1.5 s the count grows without bound (5 becomes 6); later it steps on modulo four, so 3 becomes
 * 0.
 */
#include "engine/tharnpunchanimation.h"

#include "platform/foundation/clock.h"

TharnPunchAnimation::TharnPunchAnimation(const QString& folder, const SoundNames& sounds)
    : SoundAnimation(folder, sounds), m_lastPunchTime(platform::Clock::shared().now())
{
}

std::shared_ptr<TharnPunchAnimation> TharnPunchAnimation::animationWithFolder(const QString& folder,
                                                                              const SoundNames& sounds)
{
    return std::make_shared<TharnPunchAnimation>(folder, sounds);
}

int TharnPunchAnimation::nextPunchCount()
{
    const double now = platform::Clock::shared().now();
    m_punchCount = now - m_lastPunchTime < kQuickPunchSeconds ? m_punchCount + 1 : (m_punchCount + 1) % 4;
    m_lastPunchTime = now;
    return m_punchCount;
}
