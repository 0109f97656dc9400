#include "stage/vellumcastviewcontroller.h"

#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/foundation/random.h"
#include "platform/ui/imageview.h"

VellumcastViewController::VellumcastViewController(QObject* parent) : EchopalViewController(parent)
{
    setObjectName(QStringLiteral("vellumcastViewController"));
    // The news desk's idle interval, 5 to 10 s; set here so a rebuilt view keeps it.
    setRandomAnimationDelayTimes(5, 6);
}

EchopalViewController::AnimationPtr VellumcastViewController::makeAnimation(const QString& folder,
                                                                           const SoundNames& sounds,
                                                                           int soundFrameStart)
{
    auto a = SoundAnimation::animationWithFolder(folder, sounds);
    a->setSoundFrameStart(soundFrameStart);
    retainAnimation(a);
    return a;
}

void VellumcastViewController::loadCharacterAnimations()
{
    setShowGridAfterIntro(true);
    SoundAnimation::enableImageCache(false);
    buildIdleAnimations();
    buildTalkAndListen();

    const struct
    {
        const char* folder;
        int soundAt;
        bool afterQuib;
    } reactions[] = {{"quib_rolleyes", 0, false}, {"dorv_nodes", 0, true}, {"quib_yawn", 1, false},
                     {"dorv_scorn", 5, true}};
    for (const auto& r : reactions) {
        auto a = makeAnimation(QLatin1String(r.folder), QStringList{QLatin1String(r.folder)}, r.soundAt);
        removeStaticFrameFromAnim(*a);
        a->setCanListen(true);
        (r.afterQuib ? m_reactionsAfterQuib : m_reactionsAfterDorv).push_back(a);
    }

    m_animIntro = makeAnimation(QStringLiteral("app_intro"), QStringList{QStringLiteral("newsIntro")});
    m_animIntro->setIsCachedAnimation(true);
    // Touch every intro frame once, so the first play does not stall on the disk.
    for (const QString& path : m_animIntro->images()) {
        (void)QImage(path).constBits();
    }
    setStaticImage();
}

void VellumcastViewController::buildIdleAnimations()
{
    m_animBlinkQuib = makeAnimation(QStringLiteral("quib_blink"), SoundNames());
    m_animBlinkDorv = makeAnimation(QStringLiteral("dorv_blink"), SoundNames());
    auto shooes = makeAnimation(QStringLiteral("dorv_shooes"), QStringList{QStringLiteral("dorv_shooes_short")}, 66);
    shooes->setCanListen(true);
    auto impatient = makeAnimation(QStringLiteral("quib_impatient"), SoundNames());
    addAnimation(m_animBlinkQuib);
    addAnimation(m_animBlinkDorv);
    addAnimation(shooes);
    addAnimation(impatient);
}

void VellumcastViewController::buildTalkAndListen()
{
    m_animListenQuib = makeAnimation(QStringLiteral("quib_listen"), SoundNames());
    m_animListenQuib->setRepeatCount(0);
    m_animListenQuib->setDoNotRecord(true);
    m_animTalkQuib = makeAnimation(QStringLiteral("quib_talk"), SoundNames());
    m_animTalkQuib->setRepeatCount(0);
    // The still news-desk picture: one frame, and a sound entry that plays nothing, so that it
    // counts as an animation with sound.
    m_animBlankAnimation = SoundAnimation::animationWithFolder(QStringLiteral("quib_talk"), 0, 0,
                                                               SoundNames(QStringList{QString()}));
    retainAnimation(m_animBlankAnimation);
    m_animListenDorv = makeAnimation(QStringLiteral("dorv_listen"), SoundNames());
    m_animListenDorv->setRepeatCount(0);
    m_animListenDorv->setDoNotRecord(true);
    m_animTalkDorv = makeAnimation(QStringLiteral("dorv_talk"), SoundNames());
    m_animTalkDorv->setRepeatCount(0);
    setTalkAnimation(m_animTalkQuib);
    setListeningAnim(m_animListenQuib);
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

void VellumcastViewController::initCharacterViewsFinished()
{
    setAdParentViewVisible(false);
    toggleAllControls(false);
    playAnimation(m_animIntro);
}

void VellumcastViewController::removeStaticFrameFromAnim(SoundAnimation& animation)
{
    if (!animation.images().isEmpty() && animation.images().first().contains(QLatin1String("0000"))) {
        QStringList frames = animation.images();
        frames.removeFirst();
        animation.setImages(frames);
    }
}

void VellumcastViewController::setStaticImage()
{
    if (m_animTalkQuib && !m_animTalkQuib->images().isEmpty()) {
        SoundAnimation::setAnimationStartImagePath(m_animTalkQuib->images().first());
    }
}

void VellumcastViewController::playCharacterRandomAnimation(bool idleIntervalElapsed)
{
    const auto& idle = animations();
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

EchopalViewController::AnimationPtr VellumcastViewController::playCharacterAnimation(const AnimationPtr& animation)
{
    if (animation == m_animIntro) {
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
    if (!current || current->animationPaused()) {
        return true;
    }
    return current != m_animIntro.get();
}

bool VellumcastViewController::characterAnimationDidFinish(SoundAnimation* animation)
{
    if (animation == m_animIntro.get()) {
        toggleAllControls(true);
        playAnimation(m_animBlankAnimation);
        setAdParentViewVisible(true);
        return true;
    }
    return true;
}

bool VellumcastViewController::characterTalkDidFinish()
{
    auto& reactions = m_animMode == 2 ? m_reactionsAfterDorv : m_reactionsAfterQuib;
    if (!reactions.empty()) {
        playAnimation(reactions[platform::Random::shared().uniform(std::uint32_t(reactions.size()))]);
    }
    toggleTalkAnimMode();
    return true;
}

bool VellumcastViewController::shouldResetIdleAnimationTimer(SoundAnimation* animation)
{
    return animation != m_animBlinkQuib.get() && animation != m_animBlinkDorv.get();
}

void VellumcastViewController::toggleCharacterControls(bool) {}

void VellumcastViewController::resumeCharacterAnimations()
{
    const bool introPlays = m_animIntro && currAnimation() == m_animIntro.get() && !m_animIntro->animationPaused();
    if (!introPlays) {
        techDifficultiesEnd();
    } else {
        toggleAllControls(false);
    }
    setAnimMode(1);
}

void VellumcastViewController::techDifficultiesEnd()
{
    if (isRecording()) {
        stopAnimationRecording(true);
        return;
    }
    toggleAllControls(true);
    setAdParentViewVisible(true);
}

void VellumcastViewController::setAnimMode(int mode)
{
    if (mode == 2) {
        setListeningAnim(m_animListenDorv);
        setTalkAnimation(m_animTalkDorv);
        m_animMode = 2;
    } else {
        setListeningAnim(m_animListenQuib);
        setTalkAnimation(m_animTalkQuib);
        m_animMode = 1;
    }
    setQuibSoundMode(m_animMode == 2 ? 1 : 0);
}

void VellumcastViewController::setQuibSoundMode(int mode)
{
    setSoundMode(mode);
}
