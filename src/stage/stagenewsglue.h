#pragma once

#include <functional>

class StageServices;

namespace platform {
class ViewController;
} // namespace platform

// What the stage tells the news manager and the rewards bubble, and when the news splash, the
// newsletter question and the promo alert may cover the stage: never during a recording, in place
// of an apps grid that is up, never under another screen. The screens themselves come through
// StageServices; the stage's pause and resume stay the stage's. Main thread only.
class StageNewsGlue
{
  public:
    // What the glue needs of the stage.
    struct Stage
    {
        platform::ViewController* controller = nullptr;
        std::function<StageServices&()> services;
        std::function<bool()> isRecording;
        std::function<bool()> animationsPaused;
        std::function<void()> pauseAnimations;
        std::function<void()> resumeAnimations;
        // Builds the stage that the start-up held back.
        std::function<void()> initViews;
        std::function<void()> cancelPendingGridAnimation;
        // The splash check again after the delay, in seconds; and that retry cancelled.
        std::function<void(double delay, std::function<void()> retry)> retrySplash;
        std::function<void()> cancelSplashRetry;
        // The stage's own answers, which a character screen may extend.
        std::function<void()> splashReady;
        std::function<void()> splashClosed;
        std::function<void()> newsletterClosed;
        std::function<void()> newsAlertClosed;
        std::function<void()> showingModalViewOnStartup;
    };

    explicit StageNewsGlue(Stage stage) : m_stage(std::move(stage)) {}

    void newSplashScreenReady();
    void newsDidClose();
    bool showNewsletterOrNewsAlert();
    [[nodiscard]] static bool isSingleSignOnStart();
    static void clearDidReceivePushNotification();
    void didHideRewardsBubble();
    [[nodiscard]] bool isViewVisibleForRewards() const;

  private:
    Stage m_stage;
};
