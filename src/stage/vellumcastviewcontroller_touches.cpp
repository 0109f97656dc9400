// The news desk's answer to touches: pokes, rotations that follow the finger, swipes, and the
// anchors' action buttons.

#include "engine/geometrymath.h"
#include "engine/gizmarhornanimation.h"
#include "engine/infiniterepeatedanimation.h"
#include "engine/recordingseam.h"
#include "engine/repeatedanimation.h"
#include "engine/swiperotateanimation.h"
#include "platform/foundation/random.h"
#include "platform/ui/imageview.h"
#include "stage/vellumcastviewcontroller.h"

// A tap first ends a fight or the technical difficulties. It then pokes the anchor whose body
// holds the point, checking Quib first; a point on neither body starts nothing.
void VellumcastViewController::processCharacterTouchWithPoint(QPointF point)
{
    if (fightOrDifficultiesPlay()) {
        backToTheNews();
    }
    if (m_btnQuibBody && isTouchInView(m_btnQuibBody, point)) {
        playAnimation(m_animQuibPoke);
    } else if (m_btnDorvBody && isTouchInView(m_btnDorvBody, point)) {
        playAnimation(m_animDorvPoke);
    }
}

void VellumcastViewController::touchesInCharacterMoved(int, TouchS* record, QPointF point)
{
    if (fightOrDifficultiesPlay()) {
        backToTheNews();
    }
    // The anchor is the one whose body holds the touch now, Quib first.
    QWidget* body = nullptr;
    bool quib = true;
    if (m_btnQuibBody && isTouchInView(m_btnQuibBody, point)) {
        body = m_btnQuibBody;
    } else if (m_btnDorvBody && isTouchInView(m_btnDorvBody, point)) {
        body = m_btnDorvBody;
        quib = false;
    }
    if (!body) {
        return;
    }
    const QRectF frame = body->geometry();
    const double x = frame.center().x() - point.x();
    // The second argument is whether the finger lies left of the body's centre, so which turn is
    // used depends on the side of the touch.
    const AnimationPtr turn = rotation(quib, x > 0);
    // f is the finger's distance from the centre measured in half-widths: 0 at the centre, 1 at
    // either edge, more beyond it.
    const double f = 2.0 * std::abs(x) / frame.width();
    if (!canPlayAnimation(turn)) {
        return;
    }
    // A running turn of the same anchor is left alone. Any other running animation is paused, and
    // unless it is the other anchor's turn, its audio and listening stop too.
    SoundAnimation* current = currAnimation();
    if (current && !current->animationPaused()) {
        const bool sameAnchorTurning =
            current == rotation(quib, true).get() || current == rotation(quib, false).get();
        if (sameAnchorTurning) {
            return;
        }
        const bool otherAnchorTurning =
            current == rotation(!quib, true).get() || current == rotation(!quib, false).get();
        current->setAnimationPaused(true);
        if (!otherAnchorTurning) {
            stopPlayingAudio();
            stopListening(false);
        }
    }
    // The frame follows the finger. For a body 120 wide and a touch 30 from its centre, f is 0.5
    // and frame 1 is shown; f of 1 or more gives frame 3. The image is set on the view and added
    // to the recording directly, without playing the turn.
    const int index = f > 1 ? 3 : int(f * 3);
    if (index < turn->images().size()) {
        const QString path = turn->images().at(index);
        if (myAnimatedView()) {
            myAnimatedView()->setImage(turn->loadImageWithPath(path));
        }
        RecordingSeam::shared().addImage(path, 0.0);
    }
    (void)record;
}

void VellumcastViewController::touchesInCharacterEndedAfterMoved(int, TouchS* record, QPointF end)
{
    // A drag that starts nothing must not leave the stage on a half-turned anchor: when no
    // animation plays after it, the idle loop picks up.
    auto resumeIdleIfStill = [this] {
        if (!currAnimation() || currAnimation()->animationPaused()) {
            scheduleAppLoop();
        }
    };
    const QPointF start = record->startPoint;
    // 625 is 25 squared: an end within 25 points of the start is no swipe, and only the idle loop
    // may resume.
    if (pointDistanceSquared(start, end) <= 625) {
        resumeIdleIfStill();
        return;
    }
    const GMLine line = GMLineMake(float(start.x()), float(start.y()), float(end.x()), float(end.y()));
    const bool hitQuib = m_btnQuibBody && GMLineSegmentIntersectionWithRect(line, m_btnQuibBody->geometry());
    const bool hitDorv = m_btnDorvBody && GMLineSegmentIntersectionWithRect(line, m_btnDorvBody->geometry());
    bool quib;
    // When the swipe's line crosses both bodies, the start point's distances to the two bodies'
    // top-left corners decide which anchor it belongs to.
    if (hitQuib && hitDorv) {
        const QPointF quibOrigin = m_btnQuibBody->geometry().topLeft();
        const QPointF dorvOrigin = m_btnDorvBody->geometry().topLeft();
        quib = pointDistanceSquared(start, dorvOrigin) < pointDistanceSquared(start, quibOrigin);
    } else if (hitQuib || hitDorv) {
        quib = hitQuib;
    } else {
        resumeIdleIfStill();
        return;
    }
    const double dx = start.x() - end.x();
    const double dy = start.y() - end.y();
    // A mostly vertical swipe pokes the anchor. A mostly horizontal one turns it; dx is positive
    // when the finger moved left.
    if (std::abs(dx) <= std::abs(dy)) {
        playAnimation(quib ? m_animQuibPoke : m_animDorvPoke);
        resumeIdleIfStill();
        return;
    }
    const AnimationPtr turn = rotation(quib, dx > 0);
    auto* swipe = static_cast<SwipeRotateAnimation*>(turn.get());
    const bool turning = isPlaying(turn);
    // The turn starts afresh when it is not playing, or when the listen or talk animation is
    // current. A turn already at frame 5 or later is asked to repeat instead, and an earlier one
    // goes on unchanged.
    if (!turning || currAnimation() == listeningAnim().get() || currAnimation() == talkAnimation().get()) {
        playAnimtionWithTouchS(turn, record, end);
    } else if (swipe->currentFrame() >= 5) {
        swipe->setRepeatAgain(true);
    }
    resumeIdleIfStill();
}

// A press while a Quib action is already playing acts on it. Early in the airhorn (frame 16 or
// before) it goes through touchHorn. In the squirt's first 26 frames it keeps the squirt looping
// and holds its sound. During the straw it asks for one more round. Otherwise the next Quib action
// comes from its permutation.
void VellumcastViewController::startQuibAction()
{
    if (isPlaying(m_animQuibAirhorn) && m_animQuibAirhorn->currentFrame() <= 16) {
        touchHorn();
    } else if (isPlaying(m_animQuibSquirt) && m_animQuibSquirt->currentFrame() < 26) {
        static_cast<InfiniteRepeatedAnimation*>(m_animQuibSquirt.get())->setStopLooping(false);
        if (ListenTalkCycle* cycle = listenTalk()) {
            cycle->holdSoundLoop();
        }
    } else if (isPlaying(m_animQuibStraw)) {
        static_cast<RepeatedAnimation*>(m_animQuibStraw.get())->setRepeatAgain(true);
    } else if (m_animsQuibActions) {
        playAnimation(m_animsQuibActions->nextObject());
    }
}

// Releasing the button lets go of the held sound; for the squirt it also ends the loop.
void VellumcastViewController::startQuibActionTouchUp()
{
    if (isPlaying(m_animQuibAirhorn)) {
        touchHornUp();
    } else if (isPlaying(m_animQuibSquirt)) {
        touchHornUp();
        static_cast<InfiniteRepeatedAnimation*>(m_animQuibSquirt.get())->setStopLooping(true);
    }
}

void VellumcastViewController::touchHorn()
{
    // A press while the horn still sounds takes its sound back into the loop, as the squirt
    // does; starting the animation again would stop the sound and leave the horn mute.
    ListenTalkCycle* cycle = listenTalk();
    if (isPlaying(m_animQuibAirhorn) && cycle && cycle->playerRunning()) {
        cycle->holdSoundLoop();
        return;
    }
    playAnimation(m_animQuibAirhorn);
}

void VellumcastViewController::touchHornUp()
{
    if (ListenTalkCycle* cycle = listenTalk()) {
        cycle->releaseSoundLoop();
    }
}

// Within the first 18 frames of a running box, the box repeats. Within those of a running gun
// shot, a hit or a miss follows, each by the random number's lowest bit, so each has an even
// chance. Otherwise the next Dorv action from its permutation plays.
void VellumcastViewController::startDorvAction()
{
    SoundAnimation* current = currAnimation();
    if (current && !current->animationPaused() && current->currentFrame() <= 18) {
        if (current == m_animDorvBox.get()) {
            static_cast<RepeatedAnimation*>(m_animDorvBox.get())->setRepeatAgain(true);
            playAnimation(m_animDorvBox);
            return;
        }
        if (current == m_animDorvGun.get() || current == m_animDorvGunHit.get() ||
            current == m_animDorvGunMiss.get()) {
            playAnimation((platform::Random::shared().next32() & 1) ? m_animDorvGunHit : m_animDorvGunMiss);
            return;
        }
    }
    if (m_animsDorvActions) {
        playAnimation(m_animsDorvActions->nextObject());
    }
}

void VellumcastViewController::startFighting()
{
    // The source bubble is hidden so that it does not stay over the fight.
    hideGalleryPicker();
    playAnimation(m_animQuibDorvFight);
}
