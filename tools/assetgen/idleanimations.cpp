/*
 * Defines the idle frame folders for the two anchors. Each folder is given a name, a frame count
 * and a function from frame index to StageFrame. Those functions start from a default-constructed
 * frame and change only the animated anchor's pose; dorv_shooes also attaches an overlay that
 * paints the fly. folders lists the eight folders in a fixed order.
 */
#include "idleanimations.h"

#include "anchorpainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

double blinkAt(int i)
{
    // Eyelid closure over six frames: closing, fully shut for two frames, then open again. Indices
    // outside 0 to 5 are clamped to the ends.
    static constexpr double kCurve[] = {0.0, 0.5, 1.0, 1.0, 0.5, 0.0};
    return kCurve[std::clamp(i, 0, 5)];
}

AnchorPose& poseOf(StageFrame& frame, Anchor anchor)
{
    // Any anchor other than Quib maps to Dorv's pose.
    return anchor == Anchor::Quib ? frame.quib : frame.dorv;
}

FrameFolder blink(const QString& name, Anchor anchor)
{
    return {name, 6, [anchor](int i) {
                StageFrame f;
                poseOf(f, anchor).blink = blinkAt(i);
                return f;
            }};
}

// Leaning in with a hand cupped at the back ear; the ten frames loop, so the sway is periodic.
FrameFolder listen(const QString& name, Anchor anchor)
{
    return {name, 10, [anchor](int i) {
                StageFrame f;
                AnchorPose& p = poseOf(f, anchor);
                // Each frame is i / 10 of a full turn, so a frame 10 would equal frame 0 and the
                // loop has no jump.
                const double phase = 2.0 * kPi * i / 10.0;
                p.lean = 9.0 + 1.5 * std::sin(phase);
                p.headTilt = 6.0;
                // Each anchor has its own cupped-hand position.
                p.backHand =
                    QPointF(anchor == Anchor::Quib ? -80.0 : -72.0, anchor == Anchor::Quib ? 126.0 : 104.0);
                p.lookX = 0.3;
                p.lookY = -0.2;
                p.brow = 0.6;
                p.mouthStyle = MouthStyle::Smirk;
                return f;
            }};
}

// Frame i opens the mouth to level i: 0 is closed (the stage's rest picture), 15 is wide.
FrameFolder talk(const QString& name, Anchor anchor)
{
    return {name, 16, [anchor](int i) {
                StageFrame f;
                poseOf(f, anchor).mouth = i;
                return f;
            }};
}

// Quib drums his fingers on the desk, then checks his watch and frowns.
StageFrame impatient(int i)
{
    StageFrame f;
    AnchorPose& p = f.quib;
    // In frames 1 to 13 the front hand drums, alternating between y 292 on even frames and 280 on
    // odd ones; frame 0 stays at rest.
    if (i >= 1 && i <= 13) {
        p.frontHand = QPointF(55, (i % 2 == 0) ? 292 : 280);
        p.lookX = 0.4;
        p.lookY = 0.8;
        p.brow = -0.3;
    } else if (i >= 14 && i <= 27) {
        // The raise ramps up over three frames: 1/3 at i 14, 2/3 at 15, and 1 from 16 on. Look,
        // brow and tilt all scale with it.
        const double raise = std::min(1.0, (i - 13) / 3.0);
        p.backHand = QPointF(-40, 300 - raise * 90);
        p.prop = Prop::Watch;
        p.lookX = -0.6 * raise;
        p.lookY = 0.8 * raise;
        p.brow = -0.8 * raise;
        p.mouthStyle = i >= 19 ? MouthStyle::Frown : MouthStyle::Talk;
        p.headTilt = -4.0 * raise;
    } else if (i == 28) {
        p.lookY = 0.3;
    }
    return f;
}

// A fly circles Dorv's head; his eyes follow it; at frame 66 he waves it away ("shoo").
StageFrame shooes(int i)
{
    StageFrame f;
    AnchorPose& p = f.dorv;
    const QPointF head(150, 100);
    QPointF fly;
    if (i < 66) {
        // The fly's angle advances 0.45 radians per frame while its radius swings between 85 and
        // 125; the 0.7 on y flattens the orbit.
        const double a = i * 0.45;
        const double r = 105 + 20 * std::sin(i * 0.3);
        fly = head + QPointF(std::cos(a) * r, std::sin(a) * r * 0.7);
        // Eye tracking ramps in over the first eight frames; at i 4 the eyes follow at half
        // strength.
        p.lookX = -std::cos(a) * std::min(1.0, i / 8.0); // front is screen-left for Dorv
        p.lookY = std::sin(a) * 0.8 * std::min(1.0, i / 8.0);
        p.brow = -std::min(1.0, i / 40.0);
    } else {
        const double t = i - 66;
        fly = head + QPointF(-120 + t * 30, -90 - t * 22); // off it goes, up and away
        p.lookX = -0.7;
        p.lookY = -0.8;
        p.brow = -0.6;
    }
    if (i >= 54 && i < 77) {
        // The hand rises over frames 54 to 58 and waves from frame 60; before that, wave is zero.
        const double raise = std::min(1.0, (i - 53) / 5.0);
        const double wave = i >= 60 ? std::sin((i - 60) * 1.6) * 45.0 : 0.0;
        p.frontHand = QPointF(70 + wave, 290 - raise * 160);
    }
    if (i >= 66 && i < 74) {
        p.mouthStyle = MouthStyle::Pucker;
        p.mouth = 8;
    }
    // From frame 77 the pose is reset: a brief side glance at 77, then rest.
    if (i >= 77) {
        p = AnchorPose{};
        p.lookX = i == 77 ? -0.4 : 0.0;
    }
    // The fly is drawn through frame 75, after it has left following the shoo.
    const bool flyVisible = i < 76;
    if (flyVisible) {
        // The overlay captures the fly's position and the frame index by value. The transform is
        // combined with the current one, so the fly is drawn in Dorv's anchor coordinates.
        f.overlay = [fly, i](QPainter& painter, const StageLayout& layout) {
            painter.setTransform(layout.anchorTransform(Anchor::Dorv), true);
            painter.setPen(QPen(QColor(20, 20, 20), 2));
            painter.setBrush(QColor(200, 230, 255, 200));
            // The wings alternate between tall and short each frame.
            const double flap = (i % 2 == 0) ? 8.0 : 3.0;
            painter.drawEllipse(fly + QPointF(-5, -flap), 7, flap);
            painter.drawEllipse(fly + QPointF(5, -flap), 7, flap);
            painter.setBrush(QColor(30, 30, 30));
            painter.drawEllipse(fly, 7, 5);
            painter.setPen(QPen(QColor(30, 30, 30, 120), 1.5, Qt::DotLine));
            painter.drawArc(QRectF(fly.x() - 22, fly.y() - 4, 18, 14), 0, 180 * 16);
        };
    }
    return f;
}

} // namespace

FrameFolders IdleAnimations::folders()
{
    return {
        blink(QStringLiteral("quib_blink"), Anchor::Quib),
        blink(QStringLiteral("dorv_blink"), Anchor::Dorv),
        {QStringLiteral("dorv_shooes"), 80, shooes},
        {QStringLiteral("quib_impatient"), 30, impatient},
        listen(QStringLiteral("quib_listen"), Anchor::Quib),
        talk(QStringLiteral("quib_talk"), Anchor::Quib),
        listen(QStringLiteral("dorv_listen"), Anchor::Dorv),
        talk(QStringLiteral("dorv_talk"), Anchor::Dorv),
    };
}

} // namespace assetgen
