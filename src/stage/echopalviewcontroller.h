#pragma once

#include "engine/soundanimation.h"
#include "ksx/ksxappsgrid.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/random.h"
#include "platform/ui/touchtranslator.h"
#include "platform/ui/viewcontroller.h"
#include "recording/preshare.h"
#include "recording/sharemainviewdelegate.h"
#include "stage/listentalkcycle.h"
#include "stage/stageservices.h"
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
// a subclass overrides. Main thread only.
class ShareMainView;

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

    // View loading.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    virtual void initViews();
    void loadAnimations();

    // Playing.
    void playAnimation(const AnimationPtr& animation);
    [[nodiscard]] bool canPlayAnimation(const AnimationPtr& animation);
    void playRandomAnimation();
    void appLoop();
    void scheduleAppLoop();
    bool resetIdleAnimationTimer(bool check);
    void setTalkAnimation(const AnimationPtr& animation);
    void setListeningAnim(const AnimationPtr& animation);
    [[nodiscard]] QImage getAnimationImage() const;

    // Animation delegate.
    void animationDidFinish(SoundAnimation* animation) override;
    void animationPlaySound(const QString& path) override;
    [[nodiscard]] bool animationIsAudioPlaying() override;
    [[nodiscard]] bool animationIsAudioFinishingStage() override;
    void playbackQueueStarted(const platform::Notification& notification);

    // Pause and resume.
    void pauseAnimations() override { pauseAnimations(true); }
    void pauseAnimations(bool deactivateAudioSession);
    void resumeAnimations();
    void processNotificationResignActive();
    void processNotificationBecameActive();
    void processNotificationWillTerminate();
    void pauseForFullScreenAdDisplay();

    // Controls.
    void toggleAllControls(bool show);
    void toggleControls(bool show);
    void showControls() { toggleControls(true); }
    void hideControls() { toggleControls(false); }

    // Listen-and-talk cycle, run by the cycle object once the stage has its audio.
    void record();
    void checkIfDoneRecording();
    void checkIfDonePlaying();
    bool playListenAnimation();
    bool playTalkAnimation();
    void setShouldListenFlag(bool flag);
    void stopListening(bool stop) { setShouldListenFlag(!stop); }
    void resumeListeningFlag();
    void signalClearSoundProcessingBuffer();
    void clearSoundProcesingBuffer() { signalClearSoundProcessingBuffer(); }
    void checkForListeningAnimationInteruption(const AnimationPtr& animation);
    void startRecordingAfterInt();
    void stopPlayingAudio();
    void audioInputChanged(SpeakHereController* controller);
    void play();
    void setSoundMode(VoiceMode mode);
    void cancelRecordingLoop();
    void startRecordingLoop();
    void startAudioRecording();
    void stopAudioRecording();
    [[nodiscard]] bool didDetectTalk() const;
    void updateStatus();

    // Touch tracking. Points are in the controller's view; a touch is identified by an id.
    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesMoved(const std::vector<platform::Touch>& touches, QWidget* view) override;
    void touchesEnded(const std::vector<platform::Touch>& touches, QWidget* view) override;
    void touchesCancelled(const std::vector<int>& touches) override;
    void checkIfHitTouch();
    [[nodiscard]] TouchS* getTouchByUITouch(int touch);
    void doTouchesCleanup();
    void processTouch(const platform::Touch& touch);
    void processTouchWithPoint(QPointF point);
    void playAnimtionWithTouchS(const AnimationPtr& animation, TouchS* touch, QPointF currentPos);
    [[nodiscard]] static float pointDistanceSquared(QPointF a, QPointF b);
    [[nodiscard]] static float touchDistanceSquared(const platform::Touch& a, const platform::Touch& b);
    [[nodiscard]] static bool isTouchInView(const QWidget* view, QPointF point);

    // Recording controls and the services around the stage, as far as the stage needs them now.
    void toggleRecording();
    void recordAndConvertAnimationToVideo() { toggleRecording(); }
    void positionRecordAndAboutButton();
    // The record button's picture "RecButton<index>": 1 idle, 0 and 2 the blink pair, 3 replay.
    void setRecButtonImage(int index, bool animated);
    void animateRecButtonImage();
    // Turns the button over (0.5 s, from its left edge) to the bundle picture `file`.
    void animatedButtonFlipFromFile(const QString& file, platform::ImageButton* button,
                                    const QString& animID);
    // A tap beside the tablet's share menu: the menu comes back, unless two such taps came
    // each more than a second after the menu's last use, which close it.
    void handleMissedActionSheetClick();
    // Leaves the image mode and takes the given screen away.
    void closeDeleteVideoView(platform::ViewController* controller);
    virtual void startAnimationRecording();
    void stopAnimationRecording() { stopAnimationRecording(true); }
    void stopAnimationRecording(bool showMenu) { stopAnimationRecording(showMenu, true); }
    void stopAnimationRecording(bool showMenu, bool stopAudio);
    // Ends a running recording without the share menu, before another screen takes over.
    void stopRecording();
    void animationRecordingLoop();
    void processBufferedAnimationRecording(SoundAnimation* animation);
    virtual void startAnimationReplay();
    virtual void stopAnimationReplay();
    [[nodiscard]] bool isRecording() const;
    [[nodiscard]] QLabel* countDownLabel() const { return m_countDownLabel; }

    // The share menu.
    void showActionSheet() override;
    // The menu again, once the share screen closing back to it is gone.
    void showActionSheetIpadOnMainThread() override;
    void reshowActionSheet();
    void preshareSelectedButton(int tag) override;
    [[nodiscard]] bool actionSheetImageMode() const override { return m_actionSheetImageMode; }
    void setActionSheetImageMode(bool value) { m_actionSheetImageMode = value; }
    void logShareEvent(const QString& item);
    void showNoInternetConnectionDialog();
    void shareVideo(int shareType);
    void shareMainViewDidClose() override;
    void resumeAfterShareView();
    [[nodiscard]] Preshare* preshare() const { return m_preshare; }
    void createMediaView();
    // The countdown under the record button and the steady ring that says a recording runs.
    void createCountDownLabel(QWidget* root);
    void showBtnMediaPreview(bool show);
    void setGridButton();
    void showGridButton();
    void showGrid();
    void showAppsGrid();
    void initAds();
    void setAdParentViewVisible(bool visible);
    void showAds(bool show);
    void removeAds();
    void refreshAdProvidersFromGrid();
    void cancelPendingGridAnimation() { cancelPerform("showAppsGrid"); }
    virtual void appGridDidClose();
    void gridIconIsAvailable() override;
    void showKestrixAbout();
    void closeKestrixAbout();
    void showMedia();
    void closeMediaView();
    [[nodiscard]] bool canShowMediaPreview() const;
    void KestrixNewsNewSplashScreenReady() override;
    void KestrixNewsDidClose() override;
    void didCloseNewsAlert() override { resumeAnimations(); }
    void didCloseNewsletterSubscription() { resumeAnimations(); }
    bool showNewsletterOrNewsAlert();
    // The services around the stage: banner, full-screen ad clock, the screens over the stage and
    // the social-network login.
    [[nodiscard]] StageServices& services();
    [[nodiscard]] SocialLoginSession& facebook() { return services().facebook(); }
    // The social network's login reports, when the stage is their receiver.
    void facebookDidLogin();
    void facebookDidNotLogin();
    void scheduleAboutButtonImageRotation();
    void scheduleAboutButtonSwitch();
    void changeAboutButtonImage();
    void showAbout();
    void closeAbout();
    virtual void gridHasBeenLoaded();
    // The news manager's questions and the rewards bubble's messages.
    [[nodiscard]] bool isSingleSignOnStart() override;
    void clearDidReceivePushNotification();
    void didHideRewardsBubble();
    [[nodiscard]] bool isViewVisibleForRewards();
    [[nodiscard]] int gridLoadedCount() const { return m_gridLoadedCount; }

    // Class utilities.
    [[nodiscard]] static QString documentsPath(const QString& name);
    [[nodiscard]] static QString bundlePath(const QString& name);
    [[nodiscard]] static QString getAboutText();
    [[nodiscard]] static bool isDeviceSlow(int deviceModelCode);
    [[nodiscard]] static int getDeviceType();
    template <typename T> static void permutateArray(std::vector<T>& array);
    [[nodiscard]] bool canMakeAction() const { return !m_viewDisappearing; }
    // Touches on a character's head or stomach: logged, and the screen's animation for it plays
    // when the screen has one.
    void touchHead();
    void touchStomach();
    // Left to the character screens; the stage itself has nothing to do for them.
    void encodeAnimationRecording() {}
    void convertCompressedSoundsToWAVE() {}
    [[nodiscard]] static bool convertCompressedSoundsToWAVE(const QStringList&) { return true; }
    void shakeCharacter() {}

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
    [[nodiscard]] bool didAppResignActive() const { return m_didAppResignActive; }
    [[nodiscard]] bool basicControlsHidden() const { return m_basicControlsHidden; }
    [[nodiscard]] double idleAnimTime() const { return m_idleAnimTime; }
    [[nodiscard]] int idleNextInterval() const { return m_idleNextInterval; }
    [[nodiscard]] int randomAnimationDelayAddedTime() const { return m_randomAnimationDelayAddedTime; }
    [[nodiscard]] int randomAnimationDelayVariableTime() const { return m_randomAnimationDelayVariableTime; }
    void setRandomAnimationDelayTimes(int fixed, int variable);
    [[nodiscard]] float randomAnimationDelay() const { return m_randomAnimationDelay; }
    [[nodiscard]] bool showGridAfterIntro() const { return m_showGridAfterIntro; }
    void setShowGridAfterIntro(bool show) { m_showGridAfterIntro = show; }
    void setDidStartViaOpenURL(bool value) { m_didStartViaOpenURL = value; }
    [[nodiscard]] bool didStartViaOpenURL() const { return m_didStartViaOpenURL; }
    [[nodiscard]] bool mediaPreviewEnabled() const { return m_mediaPreviewEnabled; }
    void setCheckIfHitTouchDoesNotRemovesTouches(bool value)
    {
        m_checkIfHitTouchDoesNotRemovesTouches = value;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<TouchS>>& touchesArray() const { return m_touchesArray; }
    [[nodiscard]] platform::ImageView* myAnimatedView() const { return m_myAnimatedView; }
    [[nodiscard]] QWidget* adParentView() const { return m_adParentView; }
    [[nodiscard]] QLabel* statusLabel() const { return m_lblStatus; }
    [[nodiscard]] bool isAnimationsReplayInProgress() const { return m_isAnimationsReplayInProgress; }
    [[nodiscard]] bool showingModalViewOnStartup() const { return m_showingModalViewOnStartup; }
    void setShowingModalViewOnStartup(bool value) { m_showingModalViewOnStartup = value; }

  protected:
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
    // The animation object behind a raw pointer from a delegate message.
    [[nodiscard]] AnimationPtr findAnimation(const SoundAnimation* animation) const;
    // Every animation the screen keeps, so that delegate messages find their owners.
    void retainAnimation(const AnimationPtr& animation);
    void setCurrAnimation(SoundAnimation* animation) { m_currAnimation = animation; }
    void performAfterDelay(const char* name, double delay, std::function<void()> fn);
    void cancelPerform(const char* name);

    std::vector<AnimationPtr> m_animations;
    std::vector<AnimationPtr> m_retained;
    SoundAnimation* m_currAnimation = nullptr;
    AnimationPtr m_talkAnimation;
    AnimationPtr m_listeningAnim;
    AnimationPtr m_recAnimation;
    AnimationPtr m_headAnimation;
    AnimationPtr m_stomachAnimation;
    float m_randomAnimationDelay = 1.0f;
    int m_randomAnimationDelayAddedTime = 10;
    int m_randomAnimationDelayVariableTime = 15;
    double m_idleAnimTime = 0;
    int m_idleNextInterval = 0;
    bool m_showGridAfterIntro = false;

    bool m_animationsPaused = false;
    bool m_animationsPausedBeforeSleep = false;
    bool m_didAppResignActive = false;
    bool m_isAnimationsReplayInProgress = false;
    bool m_basicControlsHidden = false;
    bool m_didViewUnload = false;
    bool m_showingModalViewOnStartup = false;
    bool m_didStartViaOpenURL = false;
    bool m_mediaPreviewEnabled = true;
    bool m_checkIfHitTouchDoesNotRemovesTouches = false;
    bool m_viewDisappearing = false;
    bool m_characterControllerInitialised = false;
    int m_gridLoadedCount = 0;

    std::unique_ptr<ListenTalkCycle> m_listenTalk;
    std::vector<std::unique_ptr<TouchS>> m_touchesArray;
    double m_lastTouchStartTime = 0;
    platform::TouchTranslator* m_touchTranslator = nullptr;

    QPointer<platform::ImageView> m_backgroundImage;
    QPointer<platform::ImageView> m_myAnimatedView;
    QPointer<platform::ImageButton> m_recordVideoButton;
    QPointer<platform::ImageButton> m_aboutButton;
    QPointer<platform::ImageButton> m_btnGrid;
    QPointer<platform::ImageButton> m_btnMedia;
    QPointer<QLabel> m_countDownLabel;
    QPointer<QWidget> m_recordingMark;
    platform::TimerId m_recTimer = 0;
    int m_recButtonAnimImageIndex = -1;
    QPointer<Preshare> m_preshare;
    QPointer<ShareMainView> m_shareMainView;
    bool m_actionSheetImageMode = false;
    double m_actionSheetLastClickTime = 0;
    int m_missedActionSheetClicks = 0;
    QPointer<QLabel> m_lblStatus;
    QPointer<QWidget> m_adParentView;
    // The old about view and its text: a touch on either closes it.
    QPointer<QWidget> m_aboutView;
    QPointer<QWidget> m_aboutTextView;
    std::unique_ptr<StageServices> m_services;
    std::vector<QImage> m_recButtonAnimImages;
    QStringList m_aboutImagesArray;
    int m_aboutImagesArrayIndex = 0;
    bool m_aboutRotationScheduled = false;

  private:
    // The stage as the listen-and-talk cycle sees it.
    [[nodiscard]] bool cycleStagePaused() const override { return m_animationsPaused; }
    [[nodiscard]] SoundAnimation* cycleCurrentAnimation() const override { return m_currAnimation; }
    [[nodiscard]] const AnimationPtr& cycleListeningAnimation() const override { return m_listeningAnim; }
    [[nodiscard]] const AnimationPtr& cycleTalkAnimation() const override { return m_talkAnimation; }
    [[nodiscard]] bool cycleCanPlay(const AnimationPtr& animation) override { return canPlayAnimation(animation); }
    void cyclePlay(const AnimationPtr& animation) override { playAnimation(animation); }
    void cycleIdleLoop() override { appLoop(); }
    void cycleRestartIdleInterval() override { resetIdleAnimationTimer(false); }
    [[nodiscard]] bool cycleTalkDidFinish() override { return characterTalkDidFinish(); }
    void cycleStatusChanged() override { updateStatus(); }
};

template <typename T> void EchopalViewController::permutateArray(std::vector<T>& array)
{
    const auto n = std::uint32_t(array.size());
    if (n == 0) {
        return;
    }
    for (std::uint32_t k = 0; k < 3 * n; ++k) {
        const auto a = platform::Random::shared().next32() % n;
        const auto b = platform::Random::shared().next32() % n;
        if (a != b) {
            std::swap(array[a], array[b]);
        }
    }
}
