/*
 * Runs the two-anchor news desk. It builds the hidden buttons and every stage animation, wires the
 * buttons once, and decides in its callbacks what plays next. Those callbacks pass the turn
 * between Quib and Dorv and answer each speech with the other anchor's reactions. Touches, the
 * anchors' actions, the TV and the user's video are handled by helper objects, each of which is
 * given the controller itself. The intro plays first with the controls hidden, and its end brings
 * back the controls, the TV and the ad area; here a full-screen ad is presented only when its
 * lead-in animation ends.
 */
#include "stage/vellumcastviewcontroller.h"

#include "ads/ksxvideoadcontroller.h"
#include "ads/videoadanimatedview.h"
#include "engine/talkanimation.h"
#include "engine/talkanimationfromfile.h"
#include "platform/foundation/random.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/imageview.h"
#include "promo/appsgridnews.h"
#include "recording/animrecording.h"
#include "recording/recordinganimation.h"
#include "stage/echopalappdelegate.h"
#include "stage/stagelayout.h"

#include <QFileInfo>

// Each helper receives *this and is owned through a unique_ptr, so each one lives exactly as long
// as the controller.
VellumcastViewController::VellumcastViewController(QObject* parent)
    : EchopalViewController(parent), m_touches(std::make_unique<DeskTouches>(*this)),
      m_actions(std::make_unique<AnchorActions>(*this)), m_tv(std::make_unique<DeskTv>(*this)),
      m_userVideo(std::make_unique<UserVideo>(*this))
{
    setObjectName(QStringLiteral("vellumcastViewController"));
    // The news desk's idle interval, 5 to 10 s; set here so that a rebuilt view keeps it.
    setRandomAnimationDelayTimes(5, 6);
}

VellumcastViewController::~VellumcastViewController()
{
    // The recorder's thread hands mouth levels to the talk animations through the pipeline;
    // it must be quiet before they go.
    if (ListenTalkCycle* cycle = listenTalk()) {
        cycle->feedMouthLevelsToTalkAnimation(false);
        cycle->setVoiceTalkAnimation(nullptr);
    }
}

void VellumcastViewController::loadView()
{
    EchopalViewController::loadView();
    QWidget* root = view();
    const StageLayout& layout = StageLayout::current();
    const bool tablet = platform::Device::isTablet();
    // Tablet images carry an "Ipad" suffix: on a tablet "btnFight%1.png" becomes
    // "btnFightIpad.png", and elsewhere it becomes "btnFight.png".
    const QString ipad = tablet ? QStringLiteral("Ipad") : QString();

    m_touches->placeBodies(root, layout);

    // Every button starts hidden, and toggleCharacterControls decides which ones appear. An empty
    // image name, as for the two talk buttons, leaves the button without a picture.
    auto button = [&](const char* name, const QRect& frame, const QString& image, const QString& tip) {
        auto* b = new platform::ImageButton(root);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setGeometry(frame);
        b->setAspectFit(true);
        if (!image.isEmpty()) {
            b->setImage(QImage(bundlePath(image)));
        }
        b->hide();
        return b;
    };
    m_btnQuibActions =
        button("btnQuibActions", layout.quibActions, QStringLiteral("btnQuibActions%1.png").arg(ipad),
               QStringLiteral("Quib's actions"));
    m_btnDorvActions =
        button("btnDorvActions", layout.dorvActions, QStringLiteral("btnDorvActions%1.png").arg(ipad),
               QStringLiteral("Dorv's actions"));
    m_btnFight =
        button("btnFight", layout.fight, QStringLiteral("btnFight%1.png").arg(ipad), QStringLiteral("Fight"));
    m_btnOpenGallery =
        button("btnOpenGallery", layout.openGallery, QStringLiteral("btnOpenGallery%1.png").arg(ipad),
               QStringLiteral("Your own video on the TV"));
    m_btnTalkQuib = button("btnTalkQuib", layout.talkQuib, QString(), QStringLiteral("Quib's turn"));
    m_btnTalkDorv = button("btnTalkDorv", layout.talkDorv, QString(), QStringLiteral("Dorv's turn"));
}

// Passes the animation to retainAnimation and returns it, so a builder can retain an animation and
// store it in one expression.
EchopalViewController::AnimationPtr VellumcastViewController::keep(const AnimationPtr& animation)
{
    retainAnimation(animation);
    return animation;
}

EchopalViewController::AnimationPtr
VellumcastViewController::makeAnimation(const QString& folder, const SoundNames& sounds, int soundFrameStart)
{
    auto a = SoundAnimation::animationWithFolder(folder, sounds);
    a->setSoundFrameStart(soundFrameStart);
    return keep(a);
}

// Order matters here: the intro preload and setStaticImage both read animations that
// buildStageAnimations has just made.
void VellumcastViewController::loadCharacterAnimations()
{
    setShowGridAfterIntro(true);
    SoundAnimation::enableImageCache(false);
    // The TV keeps its own time while an anchor listens.
    AnimRecording::sharedRecording()->setFfLayersTimeStampsWhenListening(true);
    buildStageAnimations();
    initGalleryPicker();
    initPromoAnim();
    m_recAnimation = keep(std::make_shared<RecordingAnimation>(AnimRecording::sharedRecording()));
    // Every intro frame is read once now, so that the first play does not wait on the disk.
    for (const QString& path : m_animIntro->images()) {
        (void)QImage(path).constBits();
    }
    setStaticImage();
}

void VellumcastViewController::buildStageAnimations()
{
    buildIdleAnimations();
    buildTalkAndListen();
    buildReactions();
    m_touches->buildPokesAndRotations();
    buildFightAndDifficulties();
    m_actions->buildActions();
    // The full-screen ad's lead-in reuses Quib's talking frames with a sound of its own.
    auto ad = std::make_shared<TalkAnimationFromFile>(
        QStringLiteral("quib_talk"), SoundNames(QStringList{QStringLiteral("word_sponsor")}));
    m_animFullScreenAd = keep(ad);
    m_animIntro = makeAnimation(QStringLiteral("app_intro"), QStringList{QStringLiteral("newsIntro")});
    m_animIntro->setIsCachedAnimation(true);
}

void VellumcastViewController::buildIdleAnimations()
{
    m_animBlinkQuib = makeAnimation(QStringLiteral("quib_blink"), SoundNames());
    m_animBlinkDorv = makeAnimation(QStringLiteral("dorv_blink"), SoundNames());
    auto shooes =
        makeAnimation(QStringLiteral("dorv_shooes"), QStringList{QStringLiteral("dorv_shooes_short")}, 66);
    shooes->setCanListen(true);
    auto impatient = makeAnimation(QStringLiteral("quib_impatient"), SoundNames());
    addAnimation(m_animBlinkQuib);
    addAnimation(m_animBlinkDorv);
    addAnimation(shooes);
    addAnimation(impatient);
    // The idle animations loop for as long as nobody speaks: their frames are decoded in the
    // background now rather than while they first play.
    for (const auto& a : {m_animBlinkQuib, m_animBlinkDorv, shooes, impatient}) {
        a->prefetchImages();
    }
}

void VellumcastViewController::buildTalkAndListen()
{
    m_animListenQuib = makeAnimation(QStringLiteral("quib_listen"), SoundNames());
    m_animListenQuib->setRepeatCount(0);
    m_animListenQuib->setDoNotRecord(true);
    // Both talk animations are TalkAnimation objects, because installMouthLevels and setAnimMode
    // hand them to the listen-talk cycle through dynamic_cast.
    m_animTalkQuib = keep(std::make_shared<TalkAnimation>(false, QStringLiteral("quib_talk")));
    // The still news-desk picture: one frame, and a sound entry that plays nothing, so that it
    // counts as an animation with sound.
    m_animBlankAnimation = keep(SoundAnimation::animationWithFolder(QStringLiteral("quib_talk"), 0, 0,
                                                                    SoundNames(QStringList{QString()})));
    m_animListenDorv = makeAnimation(QStringLiteral("dorv_listen"), SoundNames());
    m_animListenDorv->setRepeatCount(0);
    m_animListenDorv->setDoNotRecord(true);
    m_animTalkDorv = keep(std::make_shared<TalkAnimation>(false, QStringLiteral("dorv_talk")));
    // Quib takes the turn first; initViews makes the same choice again through setAnimMode.
    setTalkAnimation(m_animTalkQuib);
    setListeningAnim(m_animListenQuib);
}

void VellumcastViewController::buildReactions()
{
    auto reaction = [this](const char* name, int soundAt) {
        auto a = makeAnimation(QLatin1String(name), QStringList{QLatin1String(name)}, soundAt);
        removeStaticFrameFromAnim(*a);
        a->setCanListen(true);
        return a;
    };
    auto rolleyes = reaction("quib_rolleyes", 0);
    auto nodes = reaction("dorv_nodes", 0);
    auto yawn = reaction("quib_yawn", 1);
    auto scorn = reaction("dorv_scorn", 5);
    // After Quib speaks, Dorv reacts with scorn or nodes; after Dorv speaks, Quib reacts with
    // rolleyes or yawn. characterTalkDidFinish picks the set by the anchor who just spoke.
    m_animsAfterQuibSpeaks =
        std::make_unique<PermutationGenerator>(std::vector<AnimationPtr>{scorn, nodes}, true, true);
    m_animsAfterQuibSpeaks->setPermutateOnRestart(true);
    m_animsAfterDorvSpeaks =
        std::make_unique<PermutationGenerator>(std::vector<AnimationPtr>{rolleyes, yawn}, true, true);
    m_animsAfterDorvSpeaks->setPermutateOnRestart(true);
}

void VellumcastViewController::buildFightAndDifficulties()
{
    m_animQuibDorvFight =
        makeAnimation(QStringLiteral("quib_dorv_fight"), QStringList{QStringLiteral("quib_dorv_fight")});
    m_animTechDifficulties = makeAnimation(QStringLiteral("technical_difficulties"),
                                           QStringList{QStringLiteral("technical_difficulties")});
    // The last frame can only be held when the folder gave any frames. The snow noise is then put
    // in front, so the difficulties always open with snow.
    if (!m_animTechDifficulties->images().isEmpty()) {
        m_animTechDifficulties->extendAnimationAtEndWithFrame(m_animTechDifficulties->images().last(), 10);
    }
    const auto snow = SoundAnimation::animationWithFolder(QStringLiteral("snow_noise"), SoundNames());
    m_animTechDifficulties->extendAnimationAtBeginningWithAnimation(*snow);
}

void VellumcastViewController::loadCharacterAnimationsEnd()
{
    // Until the stage is built, the background shows the intro's second frame.
    if (auto* background = view()->findChild<platform::ImageView*>(QStringLiteral("backgroundImage"));
        background && m_animIntro && m_animIntro->images().size() > 1) {
        background->setImage(QImage(m_animIntro->images().at(1)));
    }
}

void VellumcastViewController::initCharacterViews()
{
    setCheckIfHitTouchDoesNotRemovesTouches(true);
}

// This may run again when the view is rebuilt. The ad setup repeats every time, while the button
// wiring happens only once, guarded by m_buttonsWired.
void VellumcastViewController::initViews()
{
    EchopalViewController::initViews();
    setAnimMode(Anchor::Quib);
    // The first build of the stage starts the full-screen ad clock; the walk for an ad needs the
    // grid's list.
    services().fullScreenAdInit(false);
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    // The ad lists can only be refreshed here when the grid is already loaded; otherwise
    // gridHasBeenLoaded refreshes them when the grid arrives.
    if (app && app->gridHasBeenLoaded()) {
        KsxVideoAdController::sharedController()->refreshAdsList();
        services().loadNewFullScreenAdOnStartup(
            AppsGridNews::sharedAppsGridNews()->fullScreenAdProvidersList());
    }
    if (m_buttonsWired) {
        return;
    }
    m_buttonsWired = true;
    installMouthLevels();
    QObject::connect(m_btnTalkDorv, &QAbstractButton::pressed, this, [this] { talkSwitchDorv(); });
    QObject::connect(m_btnTalkQuib, &QAbstractButton::pressed, this, [this] { talkSwitchQuib(); });
    QObject::connect(m_btnOpenGallery, &QAbstractButton::pressed, this, [this] { toggleGalleryBubble(); });
    QObject::connect(m_btnFight, &QAbstractButton::pressed, this, [this] { startFighting(); });
    QObject::connect(m_btnDorvActions, &QAbstractButton::pressed, this, [this] { startDorvAction(); });
    QObject::connect(m_btnQuibActions, &QAbstractButton::pressed, this, [this] { startQuibAction(); });
    // Released covers the touch-up inside and outside alike.
    QObject::connect(m_btnQuibActions, &QAbstractButton::released, this,
                     [this] { startQuibActionTouchUp(); });
}

void VellumcastViewController::installMouthLevels()
{
    // The dynamic_cast gives null when the talk animation is not a TalkAnimation, and the cycle is
    // then given null.
    if (ListenTalkCycle* cycle = listenTalk()) {
        cycle->feedMouthLevelsToTalkAnimation(true);
        cycle->setVoiceTalkAnimation(dynamic_cast<TalkAnimation*>(talkAnimation().get()));
    }
}

void VellumcastViewController::initCharacterViewsFinished()
{
    // The controls and the ad area stay hidden until the intro ends, when
    // characterAnimationDidFinish shows them again.
    setAdParentViewVisible(false);
    toggleAllControls(false);
    playAnimation(m_animIntro);
}

void VellumcastViewController::removeStaticFrameFromAnim(SoundAnimation& animation)
{
    // Only the file name counts: a folder above it may have any name.
    if (!animation.images().isEmpty() &&
        QFileInfo(animation.images().first()).fileName().contains(QLatin1String("0000"))) {
        QStringList frames = animation.images();
        frames.removeFirst();
        animation.setImages(frames);
    }
}

void VellumcastViewController::setStaticImage()
{
    if (m_animTalkQuib && !m_animTalkQuib->images().isEmpty()) {
        // Quib's first talking frame becomes the start image that SoundAnimation shares across
        // animations.
        SoundAnimation::setAnimationStartImagePath(m_animTalkQuib->images().first());
    }
}

void VellumcastViewController::gridHasBeenLoaded()
{
    EchopalViewController::gridHasBeenLoaded();
    refreshAdProvidersFromGrid();
    KsxVideoAdController::sharedController()->refreshAdsList();
    services().loadNewFullScreenAdOnStartup(AppsGridNews::sharedAppsGridNews()->fullScreenAdProvidersList());
}

void VellumcastViewController::appGridDidClose()
{
    // A grid put up at start-up held the stage: the full-screen ad waits its full time again.
    if (showingModalViewOnStartup()) {
        resetFullScreenAdTimer();
    }
    EchopalViewController::appGridDidClose();
}

void VellumcastViewController::KestrixNewsDidClose()
{
    if (showingModalViewOnStartup()) {
        resetFullScreenAdTimer();
    }
    EchopalViewController::KestrixNewsDidClose();
}

void VellumcastViewController::KestrixNewsNewSplashScreenReady()
{
    // The splash screen waits while the intro plays. The intro's end calls this method again,
    // which then passes the splash on.
    if (isPlaying(m_animIntro)) {
        return;
    }
    EchopalViewController::KestrixNewsNewSplashScreenReady();
}

// Returns true when the lead-in has started, and the caller then plays nothing of its own. The ad
// itself is presented in characterAnimationDidFinish, once the lead-in ends.
bool VellumcastViewController::startFullScreenAdLeadIn()
{
    if (!m_animFullScreenAd || !services().showFullScreenAd()) {
        return false;
    }
    playAnimation(m_animFullScreenAd);
    return true;
}

void VellumcastViewController::startAnimationRecording()
{
    // The picker goes away even when a running lead-in holds the recording back.
    hideGalleryPicker();
    if (isPlaying(m_animFullScreenAd)) {
        return;
    }
    EchopalViewController::startAnimationRecording();
}

void VellumcastViewController::playCharacterRandomAnimation(bool idleIntervalElapsed)
{
    if (startFullScreenAdLeadIn()) {
        return;
    }
    const auto& idle = animations();
    // Nothing plays with fewer than four idle animations. With nothing current, the first one
    // plays. After a full idle interval, one from index 2 onward plays; otherwise index 0 or 1
    // plays. Example with four animations and r = 7: elapsed gives 2 + 7 % 2 = 3, and not elapsed
    // gives 7 & 1 = 1.
    if (idle.size() < 4) {
        return;
    }
    if (!currAnimation()) {
        playAnimation(idle[0]);
        return;
    }
    const std::uint32_t r = platform::Random::shared().next32();
    if (idleIntervalElapsed) {
        playAnimation(idle[2 + r % std::uint32_t(idle.size() - 2)]);
    } else {
        playAnimation(idle[r & 1]);
    }
}

// Returns the animation unchanged; only the side effects differ. The intro removes the promo ad
// and hides the controls.
EchopalViewController::AnimationPtr
VellumcastViewController::playCharacterAnimation(const AnimationPtr& animation)
{
    if (animation == m_animIntro) {
        removePromoAd();
        toggleAllControls(false);
    }
    // Interrupting a talking anchor passes the turn.
    if (talkAnimation() && currAnimation() == talkAnimation().get() && !talkAnimation()->animationPaused()) {
        toggleTalkAnimMode();
    }
    return animation;
}

bool VellumcastViewController::canPlayCharacterAnimation(const AnimationPtr&)
{
    SoundAnimation* current = currAnimation();
    // checkIfBetweenOtherAnimation sees every request, whether or not it is allowed. With no
    // current animation, or a paused one, anything may play, while a running intro or ad lead-in
    // cannot be cut off.
    m_actions->checkIfBetweenOtherAnimation(current);
    if (!current || current->animationPaused()) {
        return true;
    }
    return current != m_animIntro.get() && current != m_animFullScreenAd.get();
}

bool VellumcastViewController::isPlaying(const AnimationPtr& animation) const
{
    return animation && currAnimation() == animation.get() && !animation->animationPaused();
}

bool VellumcastViewController::fightOrDifficultiesPlay() const
{
    return isPlaying(m_animQuibDorvFight) || isPlaying(m_animTechDifficulties);
}

bool VellumcastViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    // The intro's end restores the desk with the blank news picture. Of the cases below, only the
    // gun and the fight return false; every other case returns true.
    if (animation == m_animIntro.get()) {
        playPromoAd();
        toggleAllControls(true);
        playAnimation(m_animBlankAnimation);
        setAdParentViewVisible(true);
        // A launch that found the grid cached offers it once the intro is over.
        if (AppsGridNews::sharedAppsGridNews()->didStartWithCachedGrid() && showGridAfterIntro()) {
            // The grid comes up after a delay of 0.01, and the start-up flag makes its close reset
            // the full-screen ad clock.
            performAfterDelay(kShowAppsGrid, 0.01, [this] { showAppsGrid(); });
            setShowingModalViewOnStartup(true);
        }
        KestrixNewsNewSplashScreenReady();
        return true;
    }
    if (animation == m_animFullScreenAd.get()) {
        services().presentFullScreenAd();
        return true;
    }
    if (animation == m_actions->dorvGun().get()) {
        m_actions->fireGun();
        return false;
    }
    // The fight hands straight over to the technical difficulties, with the TV paused and the
    // controls hidden.
    if (animation == m_animQuibDorvFight.get()) {
        pausePromoAd();
        techDifficultiesStart();
        playAnimation(m_animTechDifficulties);
        return false;
    }
    if (animation == m_animTechDifficulties.get()) {
        // Noted before the end of the difficulties, which stops a running recording and puts the
        // share menu up: no question may come over that menu.
        const bool wasRecording = isRecording();
        techDifficultiesEnd();
        if (!wasRecording) {
            performAfterDelay(kCheckNewsletterOrNews, 0.2, [this] { checkNewsletterOrNews(); });
        }
        return true;
    }
    return true;
}

bool VellumcastViewController::characterTalkDidFinish()
{
    if (startFullScreenAdLeadIn()) {
        return true;
    }
    // The reactions are chosen before the turn passes, so they follow the mode of the anchor who
    // just spoke.
    PermutationGenerator* reactions =
        m_animMode == Anchor::Dorv ? m_animsAfterDorvSpeaks.get() : m_animsAfterQuibSpeaks.get();
    if (reactions) {
        playAnimation(reactions->nextObject());
    }
    toggleTalkAnimMode();
    return true;
}

bool VellumcastViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    // Blinks leave the idle clock running, so blinking never holds back the longer idle
    // animations.
    return animation != m_animBlinkQuib.get() && animation != m_animBlinkDorv.get();
}

void VellumcastViewController::toggleCharacterControls(bool show)
{
    // The talk buttons are hidden whether show is true or false. The gallery button also needs
    // deviceSupportsVideoGallery. Hiding the controls hides the picker as well.
    for (auto* b : {m_btnTalkQuib.data(), m_btnTalkDorv.data()}) {
        if (b) {
            b->hide();
        }
    }
    if (m_btnOpenGallery) {
        m_btnOpenGallery->setHidden(!show || !deviceSupportsVideoGallery());
    }
    for (auto* b : {m_btnQuibActions.data(), m_btnDorvActions.data(), m_btnFight.data()}) {
        if (b) {
            b->setHidden(!show);
        }
    }
    if (!show) {
        hideGalleryPicker();
    }
}

void VellumcastViewController::resumeCharacterAnimations()
{
    // During the intro the controls stay hidden. Otherwise techDifficultiesEnd either restores the
    // desk or ends a running recording.
    if (!isPlaying(m_animIntro)) {
        techDifficultiesEnd();
    } else {
        toggleAllControls(false);
    }
    setAnimMode(Anchor::Quib);
}

void VellumcastViewController::techDifficultiesStart()
{
    removePromoAd();
    toggleAllControls(false);
    setAdParentViewVisible(false);
}

void VellumcastViewController::techDifficultiesEnd()
{
    // While recording, only the recording is stopped; the controls, the ad area and the TV come
    // back only when nothing is being recorded.
    if (isRecording()) {
        stopAnimationRecording(true);
        return;
    }
    toggleAllControls(true);
    setAdParentViewVisible(true);
    playPromoAd();
}

void VellumcastViewController::backToTheNews()
{
    playPromoAd();
    toggleAllControls(true);
    playAnimation(m_animBlankAnimation);
    setAdParentViewVisible(true);
}

void VellumcastViewController::setAnimMode(Anchor mode)
{
    // Anything but Dorv is Quib: the first anchor has the turn by default.
    m_animMode = mode == Anchor::Dorv ? Anchor::Dorv : Anchor::Quib;
    const bool dorv = m_animMode == Anchor::Dorv;
    setListeningAnim(dorv ? m_animListenDorv : m_animListenQuib);
    setTalkAnimation(dorv ? m_animTalkDorv : m_animTalkQuib);
    setQuibSoundMode(dorv ? VoiceMode::SecondAnchor : VoiceMode::FirstAnchor);
    // The button of the anchor who holds the turn is disabled: with Dorv, btnTalkDorv is off and
    // btnTalkQuib is on.
    if (m_btnTalkDorv) {
        m_btnTalkDorv->setEnabled(!dorv);
    }
    if (m_btnTalkQuib) {
        m_btnTalkQuib->setEnabled(dorv);
    }
    // Keeps the mouth levels going to the talk animation just chosen.
    if (ListenTalkCycle* cycle = listenTalk()) {
        cycle->setVoiceTalkAnimation(dynamic_cast<TalkAnimation*>(talkAnimation().get()));
    }
}

void VellumcastViewController::setQuibSoundMode(VoiceMode mode)
{
    setSoundMode(mode);
}

void VellumcastViewController::startFighting()
{
    hideGalleryPicker();
    playAnimation(m_animQuibDorvFight);
}

void VellumcastViewController::processCharacterTouchWithPoint(QPointF point)
{
    m_touches->tap(point);
}

void VellumcastViewController::touchesInCharacterMoved(int, TouchS*, QPointF point)
{
    m_touches->moved(point);
}

void VellumcastViewController::touchesInCharacterEndedAfterMoved(int, TouchS* record, QPointF end)
{
    m_touches->endedAfterMoved(record, end);
}

void VellumcastViewController::playPromoAd()
{
    initPromoAnim();
    m_tv->play();
}

void VellumcastViewController::pauseCharacterAnimations()
{
    pausePromoAd();
    // Every screen that covers the desk pauses it first; the bubble does not wait under it.
    hideGalleryPicker();
}

void VellumcastViewController::startAnimationReplay()
{
    // The TV is hidden for a replay and shown again when the replay stops.
    m_tv->setHidden(true);
    EchopalViewController::startAnimationReplay();
}

void VellumcastViewController::stopAnimationReplay()
{
    m_tv->setHidden(false);
    EchopalViewController::stopAnimationReplay();
}

void VellumcastViewController::resetFullScreenAdTimer()
{
    // This passes true, where the first build in initViews passes false.
    services().fullScreenAdInit(true);
}
