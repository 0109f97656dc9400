/*
 * Runs the character stage. The view is built in two steps: loadView creates the root, the
 * background image and the status label, and viewDidLoad loads the animations, then either offers
 * the apps grid or calls initViews. initViews adds the record button, the animated view, the
 * listen-and-talk cycle and the application observers. Every animation goes through playAnimation,
 * which asks canPlayAnimation, lets the subclass hook choose, retains the result and makes it
 * m_currAnimation. animationDidFinish and the scheduled appLoop then pick the next idle animation.
 * Each delayed call is registered with the shared Scheduler under this controller and a name, so
 * one call or all of them can be cancelled.
 */
#include "stage/echopalviewcontroller.h"

#include "engine/recordingseam.h"
#include "ksx/ksxresources.h"
#include "platform/audio/audiodevices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"
#include "promo/appsgridnews.h"
#include "recording/animrecording.h"
#include "promo/kestrixnews.h"
#include "promo/ksxzorbanalitics.h"
#include "stage/echopalappdelegate.h"
#include "stage/stagelayout.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>

using platform::Application;
using platform::NotificationCenter;

// The touch tracker and the news glue reach back into the controller only through lambdas
// capturing this. Both are owned by unique_ptr members, so they go with the controller.
EchopalViewController::EchopalViewController(QObject* parent)
    : platform::ViewController(parent),
      m_touchTranslator(new platform::TouchTranslator(static_cast<platform::TouchReceiver*>(this), this)),
      m_recordingControls(std::make_unique<RecordingControls>([this] { stopAnimationRecording(); })),
      m_shareMenu(std::make_unique<StageShareMenu>(*this)), m_chrome(std::make_unique<StageChrome>(*this))
{
    setObjectName(QStringLiteral("mainViewController"));
    StageTouchTracker::Stage stage;
    stage.paused = [this] { return m_animationsPaused; };
    // A replay counts as playing only while a recorded animation exists and is not paused.
    stage.replayPlays = [this] { return m_recAnimation && !m_recAnimation->animationPaused(); };
    stage.animatedView = [this] { return m_myAnimatedView.data(); };
    stage.bannerView = [this] { return m_adParentView.data(); };
    stage.resetBannerFrame = [this] { services().resetBannerFrame(); };
    stage.isAboutView = [this](const QWidget* view) { return m_chrome->isAboutView(view); };
    stage.closeAbout = [this] { closeAbout(); };
    // Tap checks are scheduled under kCheckIfHitTouch, so the cancelAll in pauseAnimations also
    // drops a pending check.
    stage.scheduleTapCheck = [this](double delay, std::function<void()> check) {
        performAfterDelay(kCheckIfHitTouch, delay, std::move(check));
    };
    stage.tap = [this](QPointF point) { processTouchWithPoint(point); };
    stage.moved = [this](int id, TouchS* touch, QPointF point) { touchesInCharacterMoved(id, touch, point); };
    stage.endedAfterMoved = [this](int id, TouchS* touch, QPointF point) {
        touchesInCharacterEndedAfterMoved(id, touch, point);
    };
    m_touchTracker = std::make_unique<StageTouchTracker>(std::move(stage));

    StageNewsGlue::Stage news;
    news.controller = this;
    news.services = [this]() -> StageServices& { return services(); };
    news.isRecording = [this] { return isRecording(); };
    news.animationsPaused = [this] { return m_animationsPaused; };
    news.pauseAnimations = [this] { pauseAnimations(); };
    news.resumeAnimations = [this] { resumeAnimations(); };
    news.initViews = [this] { initViews(); };
    news.cancelPendingGridAnimation = [this] { cancelPendingGridAnimation(); };
    // Splash retries share the name kNewsSplashRetry, which is what cancelSplashRetry cancels.
    news.retrySplash = [this](double delay, std::function<void()> retry) {
        performAfterDelay(kNewsSplashRetry, delay, std::move(retry));
    };
    news.cancelSplashRetry = [this] { cancelPerform(kNewsSplashRetry); };
    news.splashReady = [this] { KestrixNewsNewSplashScreenReady(); };
    news.splashClosed = [this] { KestrixNewsDidClose(); };
    news.newsletterClosed = [this] { didCloseNewsletterSubscription(); };
    news.newsAlertClosed = [this] { didCloseNewsAlert(); };
    news.showingModalViewOnStartup = [this] { m_showingModalViewOnStartup = true; };
    m_newsGlue = std::make_unique<StageNewsGlue>(std::move(news));
}

EchopalViewController::~EchopalViewController()
{
    // Touches stop arriving before the screen's parts go.
    delete m_touchTranslator;
    // Cancelling every scheduled call owned by this controller keeps any lambda that captured this
    // from running after destruction.
    platform::Scheduler::shared().cancelAll(this);
    // The recording's timer has a target of its own, so that pauses leave it running.
    m_recordingControls.reset();
    NotificationCenter::defaultCenter().removeObserver(this);
    // The grid's delegate is cleared only if it still points here, so another controller's
    // registration is left alone.
    if (AppsGridNews* grid = AppsGridNews::sharedAppsGridNews(); grid && grid->delegate() == this) {
        grid->setDelegate(nullptr);
    }
    // Every retained animation stops pointing at this controller and is paused, because another
    // shared_ptr owner could keep it alive after this object is gone.
    for (const auto& a : m_retained) {
        if (a->delegate() == this) {
            a->setDelegate(nullptr);
        }
        a->setAnimationPaused(true);
    }
}

void EchopalViewController::performAfterDelay(const char* name, double delay, std::function<void()> fn)
{
    // The name and this controller together form the key that cancelPerform and
    // Scheduler::cancelAll match on.
    platform::Scheduler::shared().after(delay, this, std::move(fn), QString::fromLatin1(name));
}

void EchopalViewController::cancelPerform(const char* name)
{
    platform::Scheduler::shared().cancel(this, QString::fromLatin1(name));
}

void EchopalViewController::retainAnimation(const AnimationPtr& animation)
{
    // Null animations and duplicates are ignored, so each animation appears once, in the order it
    // was first retained.
    if (animation && std::find(m_retained.begin(), m_retained.end(), animation) == m_retained.end()) {
        m_retained.push_back(animation);
    }
}

EchopalViewController::AnimationPtr
EchopalViewController::findAnimation(const SoundAnimation* animation) const
{
    // A linear search by raw pointer. It returns an empty pointer when the animation was never
    // retained.
    for (const auto& a : m_retained) {
        if (a.get() == animation) {
            return a;
        }
    }
    return {};
}

// --- view loading ---

void EchopalViewController::loadView()
{
    // The screen's own set-up runs before its view exists, as at creation; a constructor could
    // not reach the subclass's version of the hook.
    if (!m_characterControllerInitialised) {
        // The flag is set before the hook runs, so initCharacterController runs once per
        // controller, even when loadView runs again after an unload.
        m_characterControllerInitialised = true;
        initCharacterController();
    }
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("stageView"));
    root->setFixedSize(platform::Device::screenSize());
    root->setAutoFillBackground(true);

    m_backgroundImage = new platform::ImageView(root);
    m_backgroundImage->setObjectName(QStringLiteral("backgroundImage"));
    m_backgroundImage->setGeometry(root->rect());

    const StageLayout& layout = StageLayout::current();
    m_chrome->createButtons(root);

    m_lblStatus = new QLabel(root);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Centres a 300-wide label 24 above the bottom edge. On a 320×480 screen it sits at (10, 456)
    // with size 300×20.
    m_lblStatus->setGeometry(
        QRect(QPoint(layout.screen.width() / 2 - 150, layout.screen.height() - 24), QSize(300, 20)));
    m_lblStatus->hide();
    setView(root);
    // Touch points are translated relative to the root view.
    m_touchTranslator->setReferenceView(root);
}

void EchopalViewController::viewDidLoad()
{
    // Only a first load hides the basic controls; a reload after viewDidUnload keeps their earlier
    // state.
    if (!m_didViewUnload) {
        m_basicControlsHidden = true;
    }
    AppsGridNews::sharedAppsGridNews()->setDelegate(this);
    const auto& defaults = platform::UserDefaults::standard();
    // Media preview is enabled when the user has no stored preference for it.
    m_chrome->setMediaPreviewEnabled(defaults.contains(QStringLiteral("user_recorded_videos"))
                                         ? defaults.boolForKey("user_recorded_videos")
                                         : true);

    loadAnimations();
    if (m_lblStatus) {
        m_lblStatus->hide();
    }
    m_touchTracker->reserve(10);

    // A new view of a screen that does not wait for its intro offers the apps grid first,
    // unless the launch came with a link. (Pending news would be shown instead; the news splash
    // is not part of this program yet, so the stage is built at once then.)
    const bool offerGrid = !m_didViewUnload && !m_showGridAfterIntro && !m_didStartViaOpenURL &&
                           !KestrixNews::sharedNews()->hasPendingNewsToShow();
    if (offerGrid) {
        // The 0.01 delay defers the grid until after this call returns. In this case the stage is
        // not built here.
        performAfterDelay(kShowAppsGrid, 0.01, [this] { showAppsGrid(); });
        return;
    }
    initViews();
}

void EchopalViewController::viewDidUnload()
{
    // Marks the next viewDidLoad and initViews as a reload, which skips the grid offer, the
    // initial pause and the first-time hooks.
    m_didViewUnload = true;
    m_touchTracker->clear();
}

void EchopalViewController::loadAnimations()
{
    // The hook runs only while m_animations is empty, so a reload reuses the animations and their
    // delegate links. The start image, the end hook and the idle restart below still run on every
    // call.
    if (m_animations.empty()) {
        loadCharacterAnimations();
        for (const auto& a : m_animations) {
            retainAnimation(a);
        }
        // The delegate is set on every retained animation, including any the hook retained without
        // adding it to m_animations.
        for (const auto& a : m_retained) {
            a->setDelegate(this);
        }
        if (m_talkAnimation && !m_talkAnimation->images().isEmpty()) {
            // The first image of the talk animation becomes the shared start image shown at rest.
            SoundAnimation::setAnimationStartImagePath(m_talkAnimation->images().first());
        }
    }
    if (m_backgroundImage) {
        m_backgroundImage->setImage(SoundAnimation::animationStartImage());
    }
    loadCharacterAnimationsEnd();
    resetIdleAnimationTimer(false);
}

void EchopalViewController::initViews()
{
    // Cleared before the early return, so a second call still ends the startup-modal state.
    m_showingModalViewOnStartup = false;
    // A non-null animated view means the stage is already built. Because it is a QPointer, it
    // reads null again once the widget is destroyed, which allows a rebuild.
    if (m_myAnimatedView) {
        return;
    }
    QWidget* root = view();
    const StageLayout& layout = StageLayout::current();
    // Captured before m_didViewUnload is reset at the end of this method.
    const bool newView = !m_didViewUnload;

    // The record button and its countdown.
    m_randomAnimationDelay = 1.0f;
    platform::ImageButton* recordButton = m_recordingControls->createButton(root);
    positionRecordAndAboutButton();
    m_recordingControls->loadBlinkImages();
    setRecButtonImage(1, false);
    createMediaView();
    initCharacterViews();
    recordButton->setTitleColor(Qt::black);
    recordButton->show();
    QObject::connect(recordButton, &QAbstractButton::clicked, this, [this] { toggleRecording(); });
    m_chrome->showAboutButton();
    if (m_lblStatus) {
        m_lblStatus->hide();
    }
    m_recordingControls->createCountDownLabel(root);

    setGridButton();
    if (newView) {
        // A new view starts paused and is resumed below only when the cycle is created for the
        // first time.
        m_animationsPaused = true;
    }
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0, 0.3f, 0, 1));
    root->setPalette(pal);

    m_myAnimatedView = new platform::ImageView(root);
    m_myAnimatedView->setObjectName(QStringLiteral("myAnimatedView"));
    m_myAnimatedView->setGeometry(QRect(QPoint(0, 0), layout.screen));
    SoundAnimation::showAnimationStartImage(*m_myAnimatedView);
    m_myAnimatedView->setAttribute(Qt::WA_AcceptTouchEvents);
    m_touchTranslator->watch(m_myAnimatedView);
    m_myAnimatedView->show();

    // The cycle and its observers are created once per controller; a rebuilt view reuses them and
    // does not register the observers twice.
    if (!m_listenTalk) {
        m_listenTalk = std::make_unique<ListenTalkCycle>(static_cast<ListenTalkStage&>(*this));
        NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("playbackQueueStarted"),
            [this](const platform::Notification& n) { playbackQueueStarted(n); });
        if (newView) {
            resumeAnimations();
        }
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, Application::kDidBecomeActiveNotification,
                           [this](const platform::Notification&) { processNotificationBecameActive(); });
        center.addObserver(this, Application::kWillResignActiveNotification,
                           [this](const platform::Notification&) { processNotificationResignActive(); });
        center.addObserver(this, Application::kWillTerminateNotification,
                           [this](const platform::Notification&) { processNotificationWillTerminate(); });
    }
    // Lowered so the buttons created earlier stay above the character.
    m_myAnimatedView->lower();

    if (!m_listenTalk->audioInputAvailable() && newView) {
        m_listenTalk->showMicrophoneAlert();
    }

    if (m_backgroundImage) {
        m_backgroundImage->lower();
        // Deleting the widget sets the QPointer to null, so later calls to loadAnimations skip
        // setting the background image.
        delete m_backgroundImage.data();
    }
    initAds();
    toggleAllControls(true);
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    // The finished hook is skipped on a reload and when the app delegate reports a single sign-on
    // start.
    if (newView && !(app && app->isSingleSignOnStart())) {
        initCharacterViewsFinished();
    }
    m_didViewUnload = false;
}

// --- playing ---

void EchopalViewController::playAnimation(const AnimationPtr& animation)
{
    if (!animation || !canPlayAnimation(animation)) {
        return;
    }
    // The hook may substitute another animation or refuse by returning null.
    AnimationPtr b = playCharacterAnimation(animation);
    if (!b) {
        return;
    }
    retainAnimation(b);
    const bool hasSound = b->hasSounds();
    const bool listen = shouldListenDuringAnimation(b.get());
    // Audio is stopped before the listening-interruption check sees the new animation.
    stopPlayingAudio();
    checkForListeningAnimationInteruption(b);
    if (shouldResetIdleAnimationTimer(b.get())) {
        resetIdleAnimationTimer(false);
    }
    if (m_listenTalk) {
        m_listenTalk->setListenDuringPlayback(b->canListen());
    }
    // Listening stops only for an animation that cannot listen and that either has sounds or is
    // one the hook says not to listen during. For example, a silent, non-listening animation for
    // which the hook returns true still calls setShouldListenFlag(true).
    stopListening((hasSound || !listen) && !b->canListen());
    if (m_currAnimation) {
        // The previous animation is paused before the switch. The raw m_currAnimation stays valid
        // because b is now retained.
        m_currAnimation->setAnimationPaused(true);
    }
    m_currAnimation = b.get();
    b->play(m_myAnimatedView);
    updateStatus();
    updateGlassVisible();
}

bool EchopalViewController::canPlayAnimation(const AnimationPtr& animation)
{
    // Nothing plays before initViews has built the cycle.
    if (!m_listenTalk) {
        return false;
    }
    // The talk and listening animations are refused while a sounding, non-listening animation is
    // running, and the cycle is told to clear its sound-processing buffer.
    if ((animation == m_talkAnimation || animation == m_listeningAnim) && m_currAnimation &&
        !m_currAnimation->animationPaused() && m_currAnimation->hasSounds() &&
        !m_currAnimation->canListen()) {
        signalClearSoundProcessingBuffer();
        return false;
    }
    if (!canPlayCharacterAnimation(animation)) {
        return false;
    }
    // A running replay of the recording blocks every other animation.
    if (m_recAnimation && m_currAnimation == m_recAnimation.get() && !m_recAnimation->animationPaused()) {
        return false;
    }
    return true;
}

bool EchopalViewController::resetIdleAnimationTimer(bool check)
{
    const double now = platform::Clock::shared().now();
    // The elapsed test uses the interval that was in force before any restart below.
    const bool elapsed = now - m_idleAnimTime > m_idleNextInterval;
    if (!check) {
        m_idleAnimTime = now;
        // The max(1, …) keeps the modulo from dividing by zero. The next interval is fixed +
        // random % variable, so the defaults 10 and 15 give 10 to 24 in the clock's units.
        const auto variable = std::uint32_t(std::max(1, m_randomAnimationDelayVariableTime));
        m_idleNextInterval =
            m_randomAnimationDelayAddedTime + int(platform::Random::shared().next32() % variable);
    }
    // The result reports the old interval even when the timer was just restarted.
    return elapsed;
}

void EchopalViewController::setRandomAnimationDelayTimes(int fixed, int variable)
{
    m_randomAnimationDelayAddedTime = fixed;
    m_randomAnimationDelayVariableTime = variable;
}

void EchopalViewController::playRandomAnimation()
{
    // The check mode leaves the timer running, and the hook decides what the elapsed flag means.
    playCharacterRandomAnimation(resetIdleAnimationTimer(true));
}

void EchopalViewController::appLoop()
{
    if (m_animationsPaused) {
        return;
    }
    // No idle animation starts while the audio player runs.
    if (m_listenTalk && m_listenTalk->playerRunning()) {
        return;
    }
    if (!m_currAnimation || m_currAnimation->animationPaused()) {
        playRandomAnimation();
    }
}

void EchopalViewController::scheduleAppLoop()
{
    // Cancelling first keeps at most one appLoop call pending.
    cancelPerform(kAppLoop);
    performAfterDelay(kAppLoop, m_randomAnimationDelay, [this] { appLoop(); });
}

void EchopalViewController::setTalkAnimation(const AnimationPtr& animation)
{
    // When the old talk animation is current, it is paused and the new one becomes current without
    // being played.
    if (m_talkAnimation && m_currAnimation == m_talkAnimation.get()) {
        m_talkAnimation->setAnimationPaused(true);
        m_currAnimation = animation.get();
    }
    // Retained before assignment, so the list keeps the new animation alive and routes its
    // delegate messages here.
    retainAnimation(animation);
    m_talkAnimation = animation;
}

void EchopalViewController::setListeningAnim(const AnimationPtr& animation)
{
    if (m_listeningAnim && m_currAnimation == m_listeningAnim.get()) {
        m_listeningAnim->setAnimationPaused(true);
        m_currAnimation = animation.get();
    }
    retainAnimation(animation);
    m_listeningAnim = animation;
}

// --- animation delegate ---

void EchopalViewController::animationDidFinish(SoundAnimation* animation)
{
    // A finish that arrives while another animation runs, or after a pause cleared the
    // current one, changes nothing.
    if (!m_currAnimation || !m_currAnimation->animationPaused()) {
        return;
    }
    SoundAnimation* before = m_currAnimation;
    // The hook may start another animation; if the current one changed, that animation now owns
    // the stage and the rest below is skipped.
    const bool showRest = characterAnimationDidFinish(animation);
    if (m_currAnimation != before) {
        return;
    }
    if (shouldStopPlayingAudioAfterAnimation(animation)) {
        stopPlayingAudio();
    }
    // A replay's finish ends the replay instead of showing the rest image.
    const bool isReplay = m_recAnimation && animation == m_recAnimation.get();
    if (showRest && !isReplay) {
        if (m_myAnimatedView) {
            SoundAnimation::showAnimationStartImage(*m_myAnimatedView);
        }
        // The rest image is added to the recording seam, with 0.0 passed as its second argument.
        RecordingSeam::shared().addImage(SoundAnimation::animationStartImagePath(), 0.0);
    }
    if (isReplay) {
        stopAnimationReplay();
        return;
    }
    updateGlassVisible();
    if (!shouldListenFlag()) {
        // Listening is switched back on after every finished non-replay animation.
        setShouldListenFlag(true);
    }
    scheduleAppLoop();
}

void EchopalViewController::animationPlaySound(const QString& path)
{
    if (!m_listenTalk) {
        return;
    }
    // Only the file's base name is traced, without its directory or extension.
    platform::Trace::event(QStringLiteral("sound"), QFileInfo(path).completeBaseName());
    if (m_talkAnimation) {
        // The talk animation is paused while the sound file plays.
        m_talkAnimation->setAnimationPaused(true);
    }
    m_listenTalk->playSoundFile(path);
}

bool EchopalViewController::animationIsAudioPlaying()
{
    return m_listenTalk && m_listenTalk->playerRunning();
}

bool EchopalViewController::animationIsAudioFinishingStage()
{
    // With a cycle, any player that is not looping counts as the finishing stage.
    return m_listenTalk && !m_listenTalk->playerLooping();
}

void EchopalViewController::playbackQueueStarted(const platform::Notification& notification)
{
    if (!m_currAnimation || !m_currAnimation->waitingForSoundSync()) {
        return;
    }
    // The notification object must hold a double start time; any other type is ignored.
    if (const double* start = std::any_cast<double>(&notification.object)) {
        m_currAnimation->doSoundSyncWithTimeInterval(*start);
    }
}

// --- pause and resume ---

void EchopalViewController::pauseAnimations(bool deactivateAudioSession)
{
    // Re-enables the idle timer so the device can sleep while paused.
    Application::shared().setIdleTimerDisabled(false);
    m_animationsPaused = true;
    if (m_listenTalk) {
        m_listenTalk->stopPlayingAudio();
        m_listenTalk->stopRecorder();
    }
    // Every delayed call goes: the idle loop, the polls, pending taps.
    platform::Scheduler::shared().cancelAll(this);
    if (m_listenTalk) {
        m_listenTalk->cancelPending();
    }
    pauseCharacterAnimations();
    m_touchTracker->clear();
    if (m_currAnimation) {
        m_currAnimation->setAnimationPaused(true);
        // Clearing the current animation makes animationDidFinish ignore finishes that arrive
        // late.
        m_currAnimation = nullptr;
    }
    if (deactivateAudioSession && m_listenTalk) {
        // Only the overload with an argument can keep the session active; the no-argument override
        // passes true.
        m_listenTalk->activateAudioSession(false);
    }
}

void EchopalViewController::resumeAnimations()
{
    // While the application is resigned, a resume only records that the stage was running, so
    // becoming active resumes it.
    if (m_didAppResignActive) {
        m_animationsPausedBeforeSleep = false;
        return;
    }
    // The recording is re-initialised for a new recording on every resume that gets past the
    // resigned check.
    AnimRecording::sharedRecording()->reInitForNewRecording();
    // The device may sleep again; only the replay keeps it awake.
    Application::shared().setIdleTimerDisabled(false);
    m_animationsPaused = false;
    if (m_listenTalk) {
        m_listenTalk->setCorrectSessionType(false);
        if (!m_listenTalk->recorderRunning()) {
            // The recorder is restarted only if it is not already running.
            m_listenTalk->record();
        }
    }
    // The idle loop runs at once rather than after the usual delay.
    appLoop();
    updateStatus();
    resumeCharacterAnimations();
    scheduleAboutButtonImageRotation();
}

void EchopalViewController::processNotificationResignActive()
{
    services().appWillResignActive();
    if (m_isAnimationsReplayInProgress) {
        stopAnimationReplay();
    }
    // The paused state is saved before pauseForFullScreenAdDisplay pauses the stage; a running
    // replay was already stopped.
    m_animationsPausedBeforeSleep = m_animationsPaused;
    pauseForFullScreenAdDisplay();
    m_didAppResignActive = true;
    AppsGridNews::sharedAppsGridNews()->updateUsageTime(true);
}

void EchopalViewController::processNotificationBecameActive()
{
    // Cleared first so that resumeAnimations is not short-circuited.
    m_didAppResignActive = false;
    if (!m_animationsPausedBeforeSleep) {
        resumeAnimations();
    }
    services().appWillBecameActive();
    AppsGridNews::sharedAppsGridNews()->resetUsageTimeStartTime();
}

void EchopalViewController::processNotificationWillTerminate()
{
    pauseAnimations();
    applicationWillTerminate();
    AppsGridNews::sharedAppsGridNews()->updateUsageTime(true);
}

void EchopalViewController::pauseForFullScreenAdDisplay()
{
    if (isRecording()) {
        // A running recording is stopped without the share menu, and its audio is stopped too,
        // instead of the animations being paused.
        stopAnimationRecording(false);
    } else {
        pauseAnimations();
    }
}

// --- controls ---

void EchopalViewController::toggleAllControls(bool show)
{
    // The record button exists only after initViews, so before that only the other controls are
    // toggled.
    if (platform::ImageButton* button = m_recordingControls->button()) {
        button->setHidden(!show);
    }
    toggleControls(show);
}

void EchopalViewController::toggleControls(bool show)
{
    // The flag is the inverse of show, and the media preview, the character and the chrome
    // controls follow it.
    m_basicControlsHidden = !show;
    showBtnMediaPreview(show);
    toggleCharacterControls(show);
    m_chrome->toggleControls(show);
}

// --- class utilities ---

void EchopalViewController::touchHead()
{
    KsxZorbAnalitics::logUITouch(QStringLiteral("head"));
    playAnimation(m_headAnimation);
}

void EchopalViewController::touchStomach()
{
    KsxZorbAnalitics::logUITouch(QStringLiteral("stomach"));
    playAnimation(m_stomachAnimation);
}

// Before the stage has built its listen-and-talk cycle (no audio yet), the status is all there is.
void EchopalViewController::play()
{
    if (m_listenTalk) {
        m_listenTalk->play();
    } else {
        updateStatus();
    }
}

void EchopalViewController::updateStatus()
{
    // The status label needs both the label and the cycle, since the text comes from the cycle.
    if (m_lblStatus && m_listenTalk) {
        m_lblStatus->setText(m_listenTalk->statusText());
    }
}
