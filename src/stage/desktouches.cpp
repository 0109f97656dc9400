/*
 * Turns touches on the news desk into the anchors' animations. placeBodies puts the two body
 * regions on the desk's view, and buildPokesAndRotations makes the two pokes and four rotations
 * through the desk; until both have run, the null checks and empty pointers leave touches without
 * effect. tap pokes the body under the point; moved shows a single rotation frame chosen by how
 * far the finger is from the body's centre; endedAfterMoved turns a finished drag into a turn, a
 * poke or nothing. Every handler first sends the desk back to the news while a fight or the
 * difficulties play.
 */
#include "stage/desktouches.h"

#include "engine/geometrymath.h"
#include "engine/recordingseam.h"
#include "engine/swiperotateanimation.h"
#include "platform/ui/imageview.h"
#include "stage/stagelayout.h"
#include "stage/touchs.h"
#include "stage/vellumcastviewcontroller.h"

DeskTouches::DeskTouches(VellumcastViewController& desk) : m_desk(desk) {}

void DeskTouches::placeBodies(QWidget* root, const StageLayout& layout)
{
    // Invisible regions that taps and swipes are measured against. They let the mouse through
    // to the character view, which tracks the touches.
    auto region = [root](const char* name, const QRect& frame) {
        auto* w = new QWidget(root);
        w->setObjectName(QLatin1String(name));
        w->setGeometry(frame);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->show();
        return w;
    };
    m_quibBody = region("btnQuibBody", layout.quibBody);
    m_dorvBody = region("btnDorvBody", layout.dorvBody);
}

void DeskTouches::buildPokesAndRotations()
{
    m_quibPoke = m_desk.makeAnimation(QStringLiteral("quib_poke"), QStringList{QStringLiteral("quib_poke")});
    m_dorvPoke = m_desk.makeAnimation(QStringLiteral("dorv_poke"), QStringList{QStringLiteral("dorv_poke")});

    // Each rotation's sound starts at its own frame, and a repeat restarts it at frame 9; what the
    // desk's keep returns is what is stored.
    auto rotate = [this](const char* name, int soundAt) {
        auto a = std::make_shared<SwipeRotateAnimation>(QLatin1String(name),
                                                        SoundNames(QStringList{QLatin1String(name)}));
        a->setSoundFrameStart(soundAt);
        a->setRepeatFrameRestart(9);
        return m_desk.keep(a);
    };
    m_quibRotateLeft = rotate("quib_rotate_left", 9);
    m_quibRotateRight = rotate("quib_rotate_right", 10);
    m_dorvRotateLeft = rotate("dorv_rotate_left", 7);
    m_dorvRotateRight = rotate("dorv_rotate_right", 8);
}

DeskTouches::AnimationPtr DeskTouches::rotation(bool quib, bool right) const
{
    if (quib) {
        return right ? m_quibRotateRight : m_quibRotateLeft;
    }
    return right ? m_dorvRotateRight : m_dorvRotateLeft;
}

// Quib is tested first, so a point inside both regions pokes Quib.
void DeskTouches::tap(QPointF point)
{
    if (m_desk.fightOrDifficultiesPlay()) {
        m_desk.backToTheNews();
    }
    if (m_quibBody && VellumcastViewController::isTouchInView(m_quibBody, point)) {
        m_desk.playAnimation(m_quibPoke);
    } else if (m_dorvBody && VellumcastViewController::isTouchInView(m_dorvBody, point)) {
        m_desk.playAnimation(m_dorvPoke);
    }
}

void DeskTouches::moved(QPointF point)
{
    if (m_desk.fightOrDifficultiesPlay()) {
        m_desk.backToTheNews();
    }
    // The anchor is the one whose body holds the touch now, Quib first.
    QWidget* body = nullptr;
    bool quib = true;
    if (m_quibBody && VellumcastViewController::isTouchInView(m_quibBody, point)) {
        body = m_quibBody;
    } else if (m_dorvBody && VellumcastViewController::isTouchInView(m_dorvBody, point)) {
        body = m_dorvBody;
        quib = false;
    }
    if (!body) {
        return;
    }
    const QRectF frame = body->geometry();
    // Positive when the finger is left of the centre, which picks the right-hand rotation.
    const double x = frame.center().x() - point.x();
    const AnimationPtr turn = rotation(quib, x > 0);
    // The distance from the centre as a share of the half-width: 0 at the centre, 1 at either
    // edge. For a 300-wide body centred at 210, a touch at 135 gives x = 75, f = 0.5, frame index
    // 1 of the right rotation.
    const double f = 2.0 * std::abs(x) / frame.width();
    if (!m_desk.canPlayAnimation(turn)) {
        return;
    }
    SoundAnimation* current = m_desk.currAnimation();
    // A running turn of the same anchor is left alone. Any other running animation is paused, and
    // audio and listening stop unless it is the other anchor's turn.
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
            m_desk.stopPlayingAudio();
            m_desk.stopListening(false);
        }
    }
    // int(f * 3) maps the span from centre to edge onto frames 0 to 2, and exactly at the edge or
    // beyond gives 3; the size check below skips an index past the frames.
    const int index = f > 1 ? 3 : int(f * 3);
    if (index < turn->images().size()) {
        const QString path = turn->images().at(index);
        if (m_desk.myAnimatedView()) {
            m_desk.myAnimatedView()->setImage(turn->loadImageWithPath(path));
        }
        // The shown frame also goes to the recording at time 0.0.
        RecordingSeam::shared().addImage(path, 0.0);
    }
}

void DeskTouches::endedAfterMoved(TouchS* record, QPointF end)
{
    // A drag that starts nothing must not leave the stage on a half-turned anchor: when no
    // animation plays after it, the idle loop picks up.
    auto resumeIdleIfStill = [this] {
        if (!m_desk.currAnimation() || m_desk.currAnimation()->animationPaused()) {
            m_desk.scheduleAppLoop();
        }
    };
    const QPointF start = record->startPoint;
    // 625 is 25 squared: an end within 25 points of the start is no swipe.
    if (VellumcastViewController::pointDistanceSquared(start, end) <= 625) {
        resumeIdleIfStill();
        return;
    }
    const GMLine line = GMLineMake(float(start.x()), float(start.y()), float(end.x()), float(end.y()));
    const bool hitQuib = m_quibBody && GMLineSegmentIntersectionWithRect(line, m_quibBody->geometry());
    const bool hitDorv = m_dorvBody && GMLineSegmentIntersectionWithRect(line, m_dorvBody->geometry());
    bool quib;
    if (hitQuib && hitDorv) {
        const QPointF quibOrigin = m_quibBody->geometry().topLeft();
        const QPointF dorvOrigin = m_dorvBody->geometry().topLeft();
        quib = VellumcastViewController::pointDistanceSquared(start, dorvOrigin) <
               VellumcastViewController::pointDistanceSquared(start, quibOrigin);
    } else if (hitQuib || hitDorv) {
        quib = hitQuib;
    } else {
        resumeIdleIfStill();
        return;
    }
    const double dx = start.x() - end.x();
    const double dy = start.y() - end.y();
    // A swipe at least as vertical as horizontal pokes instead of turning. A leftward swipe (dx >
    // 0) takes the right-hand rotation, as in moved.
    if (std::abs(dx) <= std::abs(dy)) {
        m_desk.playAnimation(quib ? m_quibPoke : m_dorvPoke);
        resumeIdleIfStill();
        return;
    }
    const AnimationPtr turn = rotation(quib, dx > 0);
    auto* swipe = static_cast<SwipeRotateAnimation*>(turn.get());
    const bool turning = m_desk.isPlaying(turn);
    // A new turn starts unless the same turn is already playing over something other than
    // listening or talking; a turn already at frame 5 or later is asked to repeat once more
    // instead.
    if (!turning || m_desk.currAnimation() == m_desk.listeningAnim().get() ||
        m_desk.currAnimation() == m_desk.talkAnimation().get()) {
        m_desk.playAnimtionWithTouchS(turn, record, end);
    } else if (swipe->currentFrame() >= 5) {
        swipe->setRepeatAgain(true);
    }
    resumeIdleIfStill();
}
