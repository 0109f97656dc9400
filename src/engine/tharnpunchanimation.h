#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A punch whose strength grows with quick repeats: punches less than 1.5 s apart count up, a
// later one starts a new round of four. Main thread only.
class TharnPunchAnimation : public SoundAnimation
{
  public:
    static constexpr double kQuickPunchSeconds = 1.5;

    // The last punch counts as having happened at creation.
    TharnPunchAnimation(const QString& folder, const SoundNames& sounds);

    static std::shared_ptr<TharnPunchAnimation> animationWithFolder(const QString& folder,
                                                                    const SoundNames& sounds);

    // Counts one more punch now and returns the count.
    int nextPunchCount();

    [[nodiscard]] int punchCount() const { return m_punchCount; }
    void setPunchCount(int count) { m_punchCount = count; }
    [[nodiscard]] double lastPunchTime() const { return m_lastPunchTime; }

  private:
    int m_punchCount = 0;
    double m_lastPunchTime = 0;
};
