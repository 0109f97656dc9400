#pragma once

#include "engine/soundanimation.h"
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/ui/touchtranslator.h"
#include "platform/ui/viewcontroller.h"
#include "recording/preshare.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharing/sharetype.h"
#include "stage/listentalkcycle.h"
#include "stage/recordingcontrols.h"
#include "stage/stagechrome.h"
#include "stage/stageservices.h"
#include "stage/stagenewsglue.h"
#include "stage/stagesharemenu.h"
#include "stage/stagetouchtracker.h"
#include "stage/stageutilities.h"
#include "stage/touchs.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace platform {
class ImageView;
class ImageButton;
} // namespace platform

// The character stage: a full-screen view that owns the character image view, the idle
// animations, the listen-and-talk cycle, the touch list and the controls around the stage. It
// decides which animation plays, when the idle loop picks one, how the listening follows the
// animations, and how the stage pauses and resumes around other screens and the application's
// background phases. Everything particular to one character screen happens in the hooks, which
// a subclass overrides. The record button, the share menu and the buttons of the services
// around the stage are objects of their own that the stage forwards to. Main thread only.
class EchopalViewController : public platform::ViewController,
                              public SoundAnimationDelegate,
                              public platform::TouchReceiver,
                              public KsxAppsGridDelegate,
                              public KsxNewsDelegate,
                              public PreshareDelegate,
                              public ShareMainViewDelegate,
                              private ListenTalkStage
{
    Q_OBJECT

  public:
    using AnimationPtr = std::shared_ptr<SoundAnimation>;

    // Delayed calls of the screen, by name, so that one of them can be cancelled.
    static constexpr const char* kAppLoop = "appLoop";
    static constexpr const char* kShowAppsGrid = "showAppsGrid";
    static constexpr const char* kCheckIfHitTouch = "checkIfHitTouch";
    static constexpr const char* kChangeAboutButtonImage = "changeAboutButtonImage";
    static constexpr const char* kNewsSplashRetry = "newsSplashRetry";

    explicit EchopalViewController(QObject* parent = nullptr);
    ~EchopalViewController() override;

    // Playing.
    void playAnimation(const AnimationPtr& animation);
    [[nodiscard]] bool canPlayAnimation(const AnimationPtr& animation);
    void scheduleAppLoop();
    bool resetIdleAnimationTimer(bool check);

    // Animation delegate.
    void animationDidFinish(SoundAnimation* animation) override;

    // Pause and resume.
    void pauseAnimations() override { pauseAnimations(true); }
    void pauseAnimations(bool deactivateAudioSession);
    void resumeAnimations();

    // Controls.
    void toggleAllControls(bool show);

    // Listen-and-talk cycle, run by the cycle object once the stage has its audio.
    // (listentalkcycle.h runs the cycle; before the stage has built it, no audio yet, these do
    // nothing.)
    void checkIfDoneRecording()
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.checkIfDoneRecording(); });
    }
    bool playListenAnimation() { return m_listenTalk && m_listenTalk->playListenAnimation(); }
    bool playTalkAnimation() { return m_listenTalk && m_listenTalk->playTalkAnimation(); }
    void setShouldListenFlag(bool flag)
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.setShouldListenFlag(flag); });
    }
    void stopListening(bool stop) { setShouldListenFlag(!stop); }
    void stopPlayingAudio()
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.stopPlayingAudio(); });
    }
    void stopAudioRecording()
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.stopAudioRecording(); });
    }

    // Touch tracking (stagetouchtracker.h). Points are in the controller's view; a touch is
    // identified by an id.
    void touchesBegan(const std::vector<platform::Touch>& touches) override
    {
        m_touchTracker->touchesBegan(touches);
    }
    void touchesMoved(const std::vector<platform::Touch>& touches, QWidget* view) override
    {
        m_touchTracker->touchesMoved(touches, view);
    }
    void touchesEnded(const std::vector<platform::Touch>& touches, QWidget* view) override
    {
        m_touchTracker->touchesEnded(touches, view);
    }
    void playAnimtionWithTouchS(const AnimationPtr& animation, TouchS* touch, QPointF currentPos)
    {
        StageTouchTracker::playAnimationWithTouch(touch, currentPos, [&] { playAnimation(animation); });
    }
    [[nodiscard]] static float pointDistanceSquared(QPointF a, QPointF b)
    {
        return StageTouchTracker::pointDistanceSquared(a, b);
    }
    [[nodiscard]] static bool isTouchInView(const QWidget* view, QPointF point)
    {
        return StageTouchTracker::isTouchInView(view, point);
    }

    // The record button, the recording and its replay (recordingcontrols.h holds the button, its
    // blink and countdown; echopalviewcontroller_recording.cpp the stage's side).
    void toggleRecording();
    // The record button's picture "RecButton<index>": 1 idle, 0 and 2 the blink pair, 3 replay.
    void setRecButtonImage(int index, bool animated)
    {
        m_recordingControls->setRecButtonImage(index, animated);
    }
    void stopAnimationRecording() { stopAnimationRecording(true); }
    void stopAnimationRecording(bool showMenu) { stopAnimationRecording(showMenu, true); }
    void stopAnimationRecording(bool showMenu, bool stopAudio);
    // Ends a running recording without the share menu, before another screen takes over.
    void stopRecording();
    void animationRecordingLoop() { m_recordingControls->animationRecordingLoop(); }
    virtual void startAnimationReplay();
    virtual void stopAnimationReplay();
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] QLabel* countDownLabel() const { return m_recordingControls->countDownLabel(); }

    // The share menu and the share screen (stagesharemenu.h); the stage is their delegate.
    void showActionSheet() override { m_shareMenu->showActionSheet(); }
    void preshareSelectedButton(int tag) override { m_shareMenu->preshareSelectedButton(tag); }
    [[nodiscard]] bool actionSheetImageMode() const override { return m_shareMenu->actionSheetImageMode(); }
    void setActionSheetImageMode(bool value) { m_shareMenu->setActionSheetImageMode(value); }
    void shareVideo(ShareType shareType) { m_shareMenu->shareVideo(shareType); }
    void shareMainViewDidClose() override { m_shareMenu->resumeAfterShareView(); }
    // A tap beside the tablet's share menu: the menu comes back, unless two such taps came
    // each more than a second after the menu's last use, which close it.
    void handleMissedActionSheetClick() { m_shareMenu->handleMissedActionSheetClick(); }
    // Leaves the image mode and takes the given screen away.
    void closeDeleteVideoView(platform::ViewController* controller)
    {
        m_shareMenu->closeDeleteVideoView(controller);
    }
    [[nodiscard]] Preshare* preshare() const { return m_shareMenu->preshare(); }

    // The services around the stage (echopalviewcontroller_services.cpp): the banner, the apps
    // grid, the news, the about screen and the gallery; their buttons are a StageChrome.
    void showMedia();
    void showGrid();
    virtual void appGridDidClose();
    virtual void gridHasBeenLoaded();
    [[nodiscard]] int gridLoadedCount() const { return m_gridLoadedCount; }
    void showAds(bool show);
    void showAbout();
    // The news, the newsletter and the rewards bubble (stagenewsglue.h).
    void KestrixNewsNewSplashScreenReady() override { m_newsGlue->newSplashScreenReady(); }
    bool showNewsletterOrNewsAlert() { return m_newsGlue->showNewsletterOrNewsAlert(); }
    // The banner, the full-screen ad clock, the screens over the stage and the social-network
    // login.
    [[nodiscard]] StageServices& services();
    [[nodiscard]] SocialLoginSession& facebook() { return services().facebook(); }
    // The news manager's questions and the rewards bubble's messages.
    void clearDidReceivePushNotification() { StageNewsGlue::clearDidReceivePushNotification(); }
    void didHideRewardsBubble() { m_newsGlue->didHideRewardsBubble(); }
    [[nodiscard]] bool isViewVisibleForRewards() { return m_newsGlue->isViewVisibleForRewards(); }

    // Touches on a character's head or stomach: logged, and the screen's animation for it plays
    // when the screen has one.
    void touchHead();
    void touchStomach();

    // State, for the screen that derives from this one and for tests.
    [[nodiscard]] const std::vector<AnimationPtr>& animations() const { return m_animations; }
    // Every animation the screen keeps, idle or not.
    [[nodiscard]] const std::vector<AnimationPtr>& retainedAnimations() const { return m_retained; }
    [[nodiscard]] SoundAnimation* currAnimation() const { return m_currAnimation; }
    [[nodiscard]] const AnimationPtr& talkAnimation() const { return m_talkAnimation; }
    [[nodiscard]] const AnimationPtr& listeningAnim() const { return m_listeningAnim; }
    // The listen-and-talk cycle with the audio chain; none before the stage is built.
    [[nodiscard]] ListenTalkCycle* listenTalk() const { return m_listenTalk.get(); }
    [[nodiscard]] bool animationsPaused() const { return m_animationsPaused; }
    [[nodiscard]] bool shouldListenFlag() const { return m_listenTalk && m_listenTalk->shouldListenFlag(); }
    [[nodiscard]] bool basicControlsHidden() const { return m_basicControlsHidden; }
    [[nodiscard]] double idleAnimTime() const { return m_idleAnimTime; }
    [[nodiscard]] int idleNextInterval() const { return m_idleNextInterval; }
    void setDidStartViaOpenURL(bool value) { m_didStartViaOpenURL = value; }
    [[nodiscard]] const std::vector<std::unique_ptr<TouchS>>& touchesArray() const
    {
        return m_touchTracker->touches();
    }
    [[nodiscard]] platform::ImageView* myAnimatedView() const { return m_myAnimatedView; }
    [[nodiscard]] bool isAnimationsReplayInProgress() const { return m_isAnimationsReplayInProgress; }

  protected:
    // What the screen that derives from this one uses of it.

    // View loading.
    void loadView() override;
    virtual void initViews();

    // Playing.
    void setTalkAnimation(const AnimationPtr& animation);
    void setListeningAnim(const AnimationPtr& animation);

    // Listen-and-talk cycle, run by the cycle object once the stage has its audio.
    void setSoundMode(VoiceMode mode)
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.setSoundMode(mode); });
    }

    // The record button, the recording and its replay (recordingcontrols.h holds the button, its
    // blink and countdown; echopalviewcontroller_recording.cpp the stage's side).
    virtual void startAnimationRecording();

    // The services around the stage (echopalviewcontroller_services.cpp): the banner, the apps
    // grid, the news, the about screen and the gallery; their buttons are a StageChrome.
    void showAppsGrid();
    void KestrixNewsDidClose() override { m_newsGlue->newsDidClose(); }
    void setAdParentViewVisible(bool visible);
    void refreshAdProvidersFromGrid();

    // Class utilities (stageutilities.h).
    [[nodiscard]] static QString bundlePath(const QString& name) { return StageUtilities::bundlePath(name); }

    // State, for the screen that derives from this one and for tests.
    void setRandomAnimationDelayTimes(int fixed, int variable);
    [[nodiscard]] bool showGridAfterIntro() const { return m_showGridAfterIntro; }
    void setShowGridAfterIntro(bool show) { m_showGridAfterIntro = show; }
    void setCheckIfHitTouchDoesNotRemovesTouches(bool value)
    {
        m_touchTracker->setCheckIfHitTouchDoesNotRemovesTouches(value);
    }
    [[nodiscard]] bool showingModalViewOnStartup() const { return m_showingModalViewOnStartup; }
    void setShowingModalViewOnStartup(bool value) { m_showingModalViewOnStartup = value; }

    // Character hooks: the base class calls them at the points named; a character screen
    // overrides them.
    virtual void initCharacterController() {}
    virtual void loadCharacterAnimations() {}
    virtual void loadCharacterAnimationsEnd() {}
    virtual void initCharacterViews() {}
    virtual void initCharacterViewsFinished() {}
    virtual AnimationPtr playCharacterAnimation(const AnimationPtr& animation) { return animation; }
    [[nodiscard]] virtual bool canPlayCharacterAnimation(const AnimationPtr&) { return true; }
    virtual void playCharacterRandomAnimation(bool idleIntervalElapsed) { (void)idleIntervalElapsed; }
    virtual bool characterAnimationDidFinish(SoundAnimation*) { return false; }
    virtual bool characterTalkDidFinish() { return true; }
    [[nodiscard]] virtual bool shouldResetIdleAnimationTimer(SoundAnimation*) { return false; }
    [[nodiscard]] virtual bool shouldListenDuringAnimation(SoundAnimation*) { return true; }
    [[nodiscard]] virtual bool shouldStopPlayingAudioAfterAnimation(SoundAnimation*) { return true; }
    virtual void processCharacterTouchWithPoint(QPointF) {}
    virtual void touchesInCharacterMoved(int, TouchS*, QPointF) {}
    virtual void touchesInCharacterEndedAfterMoved(int, TouchS*, QPointF) {}
    virtual void toggleCharacterControls(bool) {}
    virtual void pauseCharacterAnimations() {}
    virtual void resumeCharacterAnimations() {}
    virtual void startCharacterAnimationRecording() {}
    virtual void stopCharacterAnimationRecording() {}
    virtual void updateGlassVisible() {}
    virtual void applicationWillTerminate() {}

    void addAnimation(const AnimationPtr& animation) { m_animations.push_back(animation); }
    // Every animation the screen keeps, so that delegate messages find their owners.
    void retainAnimation(const AnimationPtr& animation);
    void performAfterDelay(const char* name, double delay, std::function<void()> fn);

    std::vector<AnimationPtr> m_animations;
    AnimationPtr m_recAnimation;
    AnimationPtr m_headAnimation;
    AnimationPtr m_stomachAnimation;
    bool m_isAnimationsReplayInProgress = false;
    QPointer<platform::ImageView> m_backgroundImage;
    QPointer<platform::ImageView> m_myAnimatedView;

  private:
    // The stage's own operations, by name: nothing outside the stage and its subclass calls them.

    // View loading.
    void viewDidLoad() override;
    void viewDidUnload() override;
    void loadAnimations();

    // What reaches the stage only through the interfaces it implements and the services it is
    // handed to.
    void animationPlaySound(const QString& path) override;
    [[nodiscard]] bool animationIsAudioPlaying() override;
    [[nodiscard]] bool animationIsAudioFinishingStage() override;
    void pauseForFullScreenAdDisplay();
    void touchesCancelled(const std::vector<int>& touches) override
    {
        m_touchTracker->touchesCancelled(touches);
    }
    // The menu again, once the share screen closing back to it is gone.
    void showActionSheetIpadOnMainThread() override;
    void gridIconIsAvailable() override;
    void didCloseNewsAlert() override { resumeAnimations(); }
    [[nodiscard]] bool isSingleSignOnStart() override { return StageNewsGlue::isSingleSignOnStart(); }

    // Playing.
    void playRandomAnimation();
    void appLoop();

    // Animation delegate.
    void playbackQueueStarted(const platform::Notification& notification);

    // Pause and resume.
    void processNotificationResignActive();
    void processNotificationBecameActive();
    void processNotificationWillTerminate();

    // Controls.
    void toggleControls(bool show);
    void showControls() { toggleControls(true); }
    void hideControls() { toggleControls(false); }

    // Listen-and-talk cycle, run by the cycle object once the stage has its audio.
    // Runs `op` on the cycle once the stage has built it.
    template <typename Op> void withCycle(Op op)
    {
        if (m_listenTalk) {
            op(*m_listenTalk);
        }
    }
    void record()
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.record(); });
    }
    void signalClearSoundProcessingBuffer()
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.signalClearSoundProcessingBuffer(); });
    }
    void checkForListeningAnimationInteruption(const AnimationPtr& animation)
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.checkForListeningAnimationInteruption(animation); });
    }
    void audioInputChanged(SpeakHereController* controller)
    {
        withCycle([&](ListenTalkCycle& cycle) { cycle.audioInputChanged(controller); });
    }
    void play();
    void updateStatus();

    // Touch tracking (stagetouchtracker.h).
    void processTouchWithPoint(QPointF point) { processCharacterTouchWithPoint(point); }

    // The record button, the recording and its replay (recordingcontrols.h holds the button, its
    // blink and countdown; echopalviewcontroller_recording.cpp the stage's side).
    void positionRecordAndAboutButton();
    void processBufferedAnimationRecording(SoundAnimation* animation);

    // The social network's login reports, when the stage is their receiver (the share menu and the
    // share screen are in stagesharemenu.h).
    void facebookDidLogin() { m_shareMenu->loginSucceeded(); }
    void facebookDidNotLogin(const platform::SocialError& why) { m_shareMenu->loginFailed(why); }

    // The services around the stage (echopalviewcontroller_services.cpp): the banner, the apps
    // grid, the news, the about screen and the gallery; their buttons are a StageChrome.
    void createMediaView() { m_chrome->createMediaView(view()); }
    void showBtnMediaPreview(bool show) { m_chrome->showBtnMediaPreview(show); }
    void closeMediaView();
    void setGridButton() { m_chrome->setGridButton(); }
    void cancelPendingGridAnimation() { cancelPerform(kShowAppsGrid); }
    void initAds();
    void removeAds();
    void showKestrixAbout();
    void closeKestrixAbout();
    void closeAbout() { m_chrome->closeAbout(); }
    void scheduleAboutButtonImageRotation() { m_chrome->scheduleAboutButtonImageRotation(); }
    void didCloseNewsletterSubscription() { resumeAnimations(); }

    // Class utilities (stageutilities.h).
    [[nodiscard]] static QString documentsPath(const QString& name)
    {
        return StageUtilities::documentsPath(name);
    }

    // The animation object behind a raw pointer from a delegate message.
    [[nodiscard]] AnimationPtr findAnimation(const SoundAnimation* animation) const;
    void cancelPerform(const char* name);

    // The stage as the listen-and-talk cycle sees it.
    [[nodiscard]] bool cycleStagePaused() const override { return m_animationsPaused; }
    [[nodiscard]] SoundAnimation* cycleCurrentAnimation() const override { return m_currAnimation; }
    [[nodiscard]] const AnimationPtr& cycleListeningAnimation() const override { return m_listeningAnim; }
    [[nodiscard]] const AnimationPtr& cycleTalkAnimation() const override { return m_talkAnimation; }
    [[nodiscard]] bool cycleCanPlay(const AnimationPtr& animation) override
    {
        return canPlayAnimation(animation);
    }
    void cyclePlay(const AnimationPtr& animation) override { playAnimation(animation); }
    void cycleIdleLoop() override { appLoop(); }
    void cycleRestartIdleInterval() override { resetIdleAnimationTimer(false); }
    [[nodiscard]] bool cycleTalkDidFinish() override { return characterTalkDidFinish(); }
    void cycleStatusChanged() override { updateStatus(); }

    std::vector<AnimationPtr> m_retained;
    SoundAnimation* m_currAnimation = nullptr;
    AnimationPtr m_talkAnimation;
    AnimationPtr m_listeningAnim;
    float m_randomAnimationDelay = 1.0f;
    int m_randomAnimationDelayAddedTime = 10;
    int m_randomAnimationDelayVariableTime = 15;
    double m_idleAnimTime = 0;
    int m_idleNextInterval = 0;
    bool m_showGridAfterIntro = false;

    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;
    bool m_basicControlsHidden = false;
    bool m_didViewUnload = false;
    bool m_showingModalViewOnStartup = false;
    bool m_didStartViaOpenURL = false;
    bool m_characterControllerInitialised = false;
    int m_gridLoadedCount = 0;

    std::unique_ptr<ListenTalkCycle> m_listenTalk;
    std::unique_ptr<StageTouchTracker> m_touchTracker;
    platform::TouchTranslator* m_touchTranslator = nullptr;

    QPointer<QLabel> m_lblStatus;
    QPointer<QWidget> m_adParentView;
    std::unique_ptr<StageServices> m_services;
    std::unique_ptr<RecordingControls> m_recordingControls;
    std::unique_ptr<StageShareMenu> m_shareMenu;
    std::unique_ptr<StageChrome> m_chrome;
    std::unique_ptr<StageNewsGlue> m_newsGlue;
};
