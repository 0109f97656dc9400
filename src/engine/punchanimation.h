#pragma once

#include "engine/soundanimation.h"

#include <memory>

// A punch that grows with quick repeats: the first punches of a round swing out to frame 7 and
// back to 0; from the fourth on the whole animation plays forward, with the fall and the stars.
// Punches less than 1.5 s apart count up, a later one starts a new round of four. Main thread
// only.
class PunchAnimation : public SoundAnimation
{
  public:
    static constexpr double kQuickPunchSeconds = 1.5;
    static constexpr int kTurnFrame = 7;
    static constexpr int kFallFrame = 15;
    static constexpr int kStarsFrame = 20;

    using SoundAnimation::SoundAnimation;

    static std::shared_ptr<PunchAnimation> animationWithFolder(const QString& folder,
                                                               const SoundNames& sounds);

    void play(platform::ImageView* view) override;
    [[nodiscard]] QString nextFramePath() override;
    // Silent on the way back.
    void playSound() override;

    // Adds to the count (kept within 0..100); a change of 0 or less also limits it to 1, a
    // positive one counts as a punch now.
    void addToPunchCount(int change);

    [[nodiscard]] int punchCount() const { return m_punchCount; }
    [[nodiscard]] bool reverseAnimation() const { return m_reverseAnimation; }
    [[nodiscard]] double lastPunchTime() const { return m_lastPunchTime; }
    [[nodiscard]] bool didFall() const { return m_didFall; }

  private:
    [[nodiscard]] bool fullPunch() const { return m_punchCount >= 3; }

    int m_punchCount = 0;
    bool m_reverseAnimation = false;
    double m_lastPunchTime = 0;
    bool m_didFall = false;
};
