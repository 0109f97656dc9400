/*
 * Builds and drives the action animations behind two characters' buttons. buildActions creates the
 * animations, registers each with the desk through keep, and fills one PermutationGenerator per
 * button that supplies the next action; the handlers read the members it sets. On each press the
 * handlers look at what the desk is playing: an action still early enough is extended, repeated or
 * fired again. Only otherwise does the generator's next action start.
 */
#include "stage/anchoractions.h"

#include "engine/gizmarhornanimation.h"
#include "engine/infiniterepeatedanimation.h"
#include "engine/repeatedanimation.h"
#include "platform/foundation/random.h"
#include "stage/vellumcastviewcontroller.h"

AnchorActions::AnchorActions(VellumcastViewController& desk) : m_desk(desk) {}

void AnchorActions::buildActions()
{
    auto box = std::make_shared<RepeatedAnimation>(QStringLiteral("dorv_box"),
                                                   SoundNames(QStringList{QStringLiteral("quib_box_hit")}));
    box->setSoundFrameStart(9);
    box->setRepeatSoundStartFrame(9);
    box->setRepeatStartFrame(9);
    m_dorvBox = m_desk.keep(box);
    // The draw and the hit use the same folder with different frame arguments; the draw's sound
    // name is empty.
    m_dorvGun = m_desk.keep(SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_hit"), 0, 9,
                                                                SoundNames(QStringList{QString()})));
    m_dorvGunHit = m_desk.keep(
        SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_hit"), 10, 1 << 20,
                                            SoundNames(QStringList{QStringLiteral("dorv_gun_hit")})));
    m_dorvGunMiss = m_desk.keep(
        SoundAnimation::animationWithFolder(QStringLiteral("dorv_gun_miss"), 10, 1 << 20,
                                            SoundNames(QStringList{QStringLiteral("dorv_gun_miss")})));
    // Only the box and the draw go into Dorv's generator; the hit and the miss are reached through
    // fireGun.
    m_dorvActions =
        std::make_unique<PermutationGenerator>(std::vector<AnimationPtr>{m_dorvBox, m_dorvGun}, true, true);

    auto horn = std::make_shared<GizmarHornAnimation>(QStringLiteral("quib_airhorn"),
                                                      SoundNames(QStringList{QStringLiteral("horn")}));
    horn->setLoopStartFrame(5);
    horn->setLoopEndFrame(7);
    horn->setRepeatStartFrame(5);
    horn->setPlayOutEnding(true);
    // Guarded because last() on an empty list is undefined; the final frame is appended three more
    // times.
    if (!horn->images().isEmpty()) {
        horn->extendAnimationAtEndWithFrame(horn->images().last(), 3);
    }
    m_quibAirhorn = m_desk.keep(horn);
    auto straw = std::make_shared<RepeatedAnimation>(QStringLiteral("quib_straw"),
                                                     SoundNames(QStringList{QStringLiteral("quib_straw")}));
    straw->setSoundFrameStart(3);
    straw->setRepeatSoundStartFrame(3);
    straw->setRepeatStartFrame(3);
    m_quibStraw = m_desk.keep(straw);
    auto squirt = std::make_shared<InfiniteRepeatedAnimation>(
        QStringLiteral("quib_squirt"), SoundNames(QStringList{QStringLiteral("quib_squirt_loop")}));
    squirt->setSoundFrameStart(0);
    squirt->setRepeatStartFrame(13);
    squirt->setRepeatEndFrame(18);
    squirt->setVariableRepeatCount(10000);
    squirt->setMinRepeatCount(10000);
    m_quibSquirt = m_desk.keep(squirt);
    // Quib's generator picks among the horn, the straw and the squirt.
    m_quibActions = std::make_unique<PermutationGenerator>(
        std::vector<AnimationPtr>{m_quibAirhorn, m_quibStraw, m_quibSquirt}, true, true);
}

void AnchorActions::checkIfBetweenOtherAnimation(SoundAnimation* current)
{
    // Only the horn, the straw and the box are told; the squirt and the gun animations are not.
    for (const auto& a : {m_quibAirhorn, m_quibStraw, m_dorvBox}) {
        if (a) {
            a->checkIfBetweenOtherAnimation(current);
        }
    }
}

void AnchorActions::startQuibAction()
{
    // Order matters: a horn at or before frame 16 is pressed again, a squirt before frame 26 keeps
    // looping and holds its sound, and a straw repeats. Only if none of these applies does a new
    // action start.
    if (m_desk.isPlaying(m_quibAirhorn) && m_quibAirhorn->currentFrame() <= 16) {
        touchHorn();
    } else if (m_desk.isPlaying(m_quibSquirt) && m_quibSquirt->currentFrame() < 26) {
        static_cast<InfiniteRepeatedAnimation*>(m_quibSquirt.get())->setStopLooping(false);
        if (ListenTalkCycle* cycle = m_desk.listenTalk()) {
            cycle->holdSoundLoop();
        }
    } else if (m_desk.isPlaying(m_quibStraw)) {
        static_cast<RepeatedAnimation*>(m_quibStraw.get())->setRepeatAgain(true);
    } else if (m_quibActions) {
        m_desk.playAnimation(m_quibActions->nextObject());
    }
}

void AnchorActions::startQuibActionTouchUp()
{
    // Touch-up releases the held sound for either the horn or the squirt; the squirt also stops
    // looping so it can play out.
    if (m_desk.isPlaying(m_quibAirhorn)) {
        touchHornUp();
    } else if (m_desk.isPlaying(m_quibSquirt)) {
        touchHornUp();
        static_cast<InfiniteRepeatedAnimation*>(m_quibSquirt.get())->setStopLooping(true);
    }
}

void AnchorActions::touchHorn()
{
    // A press while the horn still sounds takes its sound back into the loop, as the squirt
    // does; starting the animation again would stop the sound and leave the horn mute.
    ListenTalkCycle* cycle = m_desk.listenTalk();
    // The sound loop is held only when the horn is playing and the player is running; otherwise
    // the horn is started afresh.
    if (m_desk.isPlaying(m_quibAirhorn) && cycle && cycle->playerRunning()) {
        cycle->holdSoundLoop();
        return;
    }
    m_desk.playAnimation(m_quibAirhorn);
}

void AnchorActions::touchHornUp()
{
    if (ListenTalkCycle* cycle = m_desk.listenTalk()) {
        cycle->releaseSoundLoop();
    }
}

void AnchorActions::startDorvAction()
{
    SoundAnimation* current = m_desk.currAnimation();
    // A paused animation, or one past frame 18, no longer takes a repeat, so the press falls
    // through to a new action.
    if (current && !current->animationPaused() && current->currentFrame() <= 18) {
        if (current == m_dorvBox.get()) {
            static_cast<RepeatedAnimation*>(m_dorvBox.get())->setRepeatAgain(true);
            m_desk.playAnimation(m_dorvBox);
            return;
        }
        // Any of the three gun animations counts as the gun being out, so a press fires again.
        if (current == m_dorvGun.get() || current == m_dorvGunHit.get() || current == m_dorvGunMiss.get()) {
            fireGun();
            return;
        }
    }
    if (m_dorvActions) {
        m_desk.playAnimation(m_dorvActions->nextObject());
    }
}

void AnchorActions::fireGun()
{
    // The low bit of a random 32-bit value picks the hit on 1 and the miss on 0, about evenly.
    m_desk.playAnimation((platform::Random::shared().next32() & 1) ? m_dorvGunHit : m_dorvGunMiss);
}
