/*
 * Describes six action clips for the asset generator, frame by frame. For a frame number, each
 * clip function returns a StageFrame with Dorv's and Quib's poses and, on some frames, overlay or
 * underlay painters for effects. Poses use each anchor's own coordinates, and the painters map
 * them to the stage through StageLayout. folders() pairs each folder name and frame count with its
 * function. Frames outside every range keep default poses.
 */
#include "actionanimations.h"

#include "anchorpainter.h"
#include "stageeffects.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

const QPointF kQuibFace(150, 116);
const QPointF kDorvFace(150, 100);

// Linear 0-to-1 progress of i from first to last, clamped outside. ramp(2, 0, 4) is 0.5, and equal
// bounds divide by 1 instead of 0.
double ramp(int i, int first, int last)
{
    return std::clamp(double(i - first) / double(std::max(1, last - first)), 0.0, 1.0);
}

// The local point where a prop held in the front hand reaches, at `offset` along the prop.
QPointF propPoint(Anchor anchor, QPointF hand, double angle, QPointF offset)
{
    // Moves to the front hand, mirrors horizontally for any anchor but Quib, then rotates, so one
    // offset along a prop works for both anchors.
    QTransform t;
    t.translate(AnchorPainter::frontX(anchor, hand.x()), hand.y());
    t.scale(anchor == Anchor::Quib ? 1.0 : -1.0, 1.0);
    t.rotate(angle);
    return t.map(offset);
}

void dizzy(AnchorPose& p, int i)
{
    // The frame index drives sine and cosine, so the wobble changes every frame yet renders the
    // same each time.
    p.lookX = std::sin(i * 1.7) * 0.8;
    p.lookY = std::cos(i * 1.7) * 0.6;
    p.headTilt = std::sin(i * 1.1) * 6.0;
    p.mouthStyle = MouthStyle::Frown;
}

// Dorv shoots a spring-loaded boxing glove across the desk into Quib's face at frame 9.
StageFrame box(int i)
{
    StageFrame f;
    AnchorPose& d = f.dorv;
    AnchorPose& q = f.quib;
    const QPointF hand(70, 190);
    if (i >= 1 && i <= 15) {
        // The hand rises from y 300 to 190 by frame 4. Frame 1 gives 272.5, and 190 matches
        // `hand`, where the glove starts.
        d.frontHand = QPointF(70, 300 - 110 * ramp(i, 0, 4));
        d.brow = -0.8;
        d.mouthStyle = i >= 9 ? MouthStyle::Grin : MouthStyle::Smirk;
        d.lookX = 1.0;
    }
    if (i >= 6 && i <= 8) {
        q.brow = 1.0;
        q.lookX = 1.0;
        q.mouthStyle = MouthStyle::Yawn;
        q.mouth = 4;
    }
    if (i >= 9 && i <= 12) {
        q.blink = 1.0;
        q.squashX = 0.88;
        q.lean = -10.0;
        q.mouthStyle = MouthStyle::Yawn;
        q.mouth = 10;
    } else if (i >= 13 && i <= 21) {
        dizzy(q, i);
    }
    // How far the glove is along its way to Quib's face.
    double reach = 0.0;
    // The glove goes out over frames 5 to 9 and back by 13: frame 7 gives 0.5, and frame 11 gives
    // 0.5 on the way back.
    if (i >= 5 && i <= 9) {
        reach = ramp(i, 5, 9);
    } else if (i > 9 && i <= 13) {
        reach = 1.0 - ramp(i, 9, 13);
    }
    if (i >= 1 && i <= 15) {
        f.overlay = [hand, reach, i](QPainter& p, const StageLayout& layout) {
            const QPointF from = layout.toStage(
                Anchor::Dorv, QPointF(AnchorPainter::frontX(Anchor::Dorv, hand.x()), hand.y()));
            const QPointF face = layout.toStage(Anchor::Quib, kQuibFace + QPointF(40, 0));
            const double size = 30.0 * layout.anchorScale(Anchor::Dorv);
            // The 0.02 floor keeps a stub of glove visible while it rests in the hand.
            StageEffects::springGlove(p, from, from + (face - from) * std::max(reach, 0.02), size);
            if (i >= 9 && i <= 12) {
                StageEffects::word(p, face + QPointF(0, -size * 3.5), size * 1.6, QStringLiteral("POW!"),
                                   QColor(250, 220, 60));
            }
        };
    }
    // From frame 12 the stars are chained after any glove overlay. Frames 12 to 15 show both, and
    // 16 to 21 show stars only.
    if (i >= 12 && i <= 21) {
        auto previous = f.overlay;
        f.overlay = [previous, i](QPainter& p, const StageLayout& layout) {
            if (previous) {
                // save and restore keep the glove's painter state from leaking into the Quib
                // transform used for the stars.
                p.save();
                previous(p, layout);
                p.restore();
            }
            p.setTransform(layout.anchorTransform(Anchor::Quib), true);
            StageEffects::stars(p, QPointF(150, 40), 80, i);
        };
    }
    return f;
}

// Frames 0-9 are the same in both gun folders: Dorv draws a toy gun and aims at Quib.
StageFrame gunDraw(int i)
{
    StageFrame f;
    AnchorPose& d = f.dorv;
    if (i >= 1) {
        // The hand reaches y 180 by frame 5, the same point gunHit uses for the muzzle.
        d.frontHand = QPointF(75, 300 - 120 * ramp(i, 0, 5));
        d.prop = Prop::ToyGun;
        d.propAngle = -8.0;
        d.brow = -0.7;
        d.lookX = 1.0;
        d.mouthStyle = MouthStyle::Smirk;
    }
    if (i >= 6) {
        f.quib.brow = 1.0;
        f.quib.lookX = 1.0;
        f.quib.mouthStyle = MouthStyle::Yawn;
        f.quib.mouth = 5;
    }
    return f;
}

StageFrame gunHit(int i)
{
    if (i < 10) {
        return gunDraw(i);
    }
    // Later frames start from the final aimed pose, frame 9, so Dorv keeps holding the gun.
    StageFrame f = gunDraw(9);
    AnchorPose& q = f.quib;
    q = AnchorPose{};
    q.soot = 1.0;
    q.blink = (i >= 17 && i <= 18) ? 1.0 : 0.0;
    q.mouthStyle = MouthStyle::Frown;
    q.brow = -0.2;
    if (i >= 20) {
        // Over frames 20 to 24 the gun drops to y 210 and tilts to 40 degrees.
        f.dorv.frontHand = QPointF(75, 180 + 30 * ramp(i, 20, 24));
        f.dorv.propAngle = 40.0 * ramp(i, 20, 24);
    }
    f.dorv.mouthStyle = MouthStyle::Grin;
    f.overlay = [i](QPainter& p, const StageLayout& layout) {
        // The flash shows on frames 10 and 11, full size and then 0.6. It is drawn in stage
        // coordinates before the Quib transform is combined for the smoke.
        if (i <= 11) {
            const QPointF muzzle = layout.toStage(
                Anchor::Dorv, propPoint(Anchor::Dorv, QPointF(75, 180), -8.0, QPointF(60, -6)));
            StageEffects::flash(p, muzzle, 40.0 * layout.anchorScale(Anchor::Dorv) * (i == 10 ? 1.0 : 0.6));
        }
        p.setTransform(layout.anchorTransform(Anchor::Quib), true);
        StageEffects::smoke(p, QPointF(150, 40), 40, i);
        StageEffects::smoke(p, QPointF(110, 60), 30, i + 2);
    };
    return f;
}

StageFrame gunMiss(int i)
{
    if (i < 10) {
        return gunDraw(i);
    }
    StageFrame f = gunDraw(9);
    f.dorv.propFlag = true;
    // propReach grows from 0 to 30 over frames 10 to 12 and then holds.
    f.dorv.propReach = 30.0 * ramp(i, 10, 12);
    f.dorv.brow = i >= 14 ? -1.0 : 0.4;
    f.dorv.mouthStyle = i >= 14 ? MouthStyle::Frown : MouthStyle::Yawn;
    f.dorv.mouth = 5;
    f.dorv.lookX = i >= 14 ? -0.2 : 0.3;
    f.dorv.lookY = i >= 14 ? -0.2 : 0.5;
    AnchorPose& q = f.quib;
    q = AnchorPose{};
    q.lookX = -0.8;
    q.lookY = -1.0;
    q.brow = 0.8;
    q.mouthStyle = i >= 16 ? MouthStyle::Grin : MouthStyle::Yawn;
    q.mouth = 6;
    f.underlay = [](QPainter& p, const StageLayout& layout) {
        const double s = layout.anchorScale(Anchor::Quib);
        // The hole sits at Quib's local (250, 0), sized by his scale.
        StageEffects::hole(p, layout.toStage(Anchor::Quib, QPointF(250, 0)), 14.0 * s);
    };
    return f;
}

// Quib lifts a horn to his mouth and blows it; frames 5 and 6 are the held blast, 7 its end.
StageFrame airhorn(int i)
{
    StageFrame f;
    AnchorPose& q = f.quib;
    const QPointF mouthHand(20, 162);
    if (i >= 1 && i <= 12) {
        // The horn rises over frames 0 to 4, holds from 5 to 8 and comes down by 12. At frame 2,
        // up is 0.5, which puts the hand at (40, 231).
        const double up = i <= 4 ? ramp(i, 0, 4) : 1.0 - ramp(i, 8, 12);
        q.frontHand = QPointF(60 + (mouthHand.x() - 60) * up, 300 + (mouthHand.y() - 300) * up);
        q.prop = Prop::Horn;
        // The angle swings from 60 to -15 degrees. -15 is the angle the blast overlay assumes for
        // the bell.
        q.propAngle = 60.0 * (1.0 - up) - 15.0 * up;
        q.lookX = 0.8;
    }
    if (i >= 5 && i <= 7) {
        q.mouthStyle = MouthStyle::Pucker;
        q.mouth = 2;
        q.blink = 0.7;
        q.brow = 1.0;
        // Quib shifts 3 units on frame 6 only.
        q.bodyDx = (i == 6) ? 3.0 : 0.0;
        f.dorv.lean = -8.0;
        f.dorv.brow = 1.0;
        f.dorv.mouthStyle = MouthStyle::Yawn;
        f.dorv.mouth = 7;
        f.dorv.lookX = 1.0;
        f.overlay = [mouthHand, i](QPainter& p, const StageLayout& layout) {
            const QPointF bell =
                layout.toStage(Anchor::Quib, propPoint(Anchor::Quib, mouthHand, -15.0, QPointF(112, 0)));
            StageEffects::soundLines(p, bell, -15.0, 90.0 * layout.anchorScale(Anchor::Quib), i);
        };
    } else if (i >= 8 && i <= 12) {
        f.dorv.blink = 0.5;
        f.dorv.brow = -0.6;
        f.dorv.mouthStyle = MouthStyle::Frown;
    }
    return f;
}

// Quib sips through a straw from frame 3; the drink goes down as he sips.
StageFrame straw(int i)
{
    StageFrame f;
    AnchorPose& q = f.quib;
    if (i >= 1 && i <= 18) {
        // The straw is at the mouth by frame 3 and leaves over frames 16 to 18.
        const double up = i <= 3 ? ramp(i, 0, 3) : 1.0 - ramp(i, 16, 18);
        q.frontHand = QPointF(50, 300 - 60 * up);
        q.prop = Prop::Straw;
        // propReach falls from 1.0 at frame 3 to 0.2 at frame 16.
        q.propReach = 1.0 - 0.8 * ramp(i, 3, 16);
        q.propFlag = i >= 3 && i <= 15;
        q.lookX = 0.3;
        q.lookY = 0.6;
    }
    if (i >= 3 && i <= 15) {
        q.mouthStyle = MouthStyle::Pucker;
        // The mouth alternates between 0 and 3 on even and odd frames, so the sipping moves.
        q.mouth = (i % 2 == 0) ? 0 : 3;
        q.blink = 0.6;
        q.brow = 0.4;
    } else if (i >= 16 && i <= 19) {
        q.mouthStyle = MouthStyle::Grin;
    }
    return f;
}

// Quib squirts water at Dorv; frames 13-18 are the stream, which repeats while held.
StageFrame squirt(int i)
{
    StageFrame f;
    AnchorPose& q = f.quib;
    AnchorPose& d = f.dorv;
    const QPointF hand(95, 200);
    if (i >= 1 && i <= 28) {
        // The gun is raised by frame 6 and lowered over frames 24 to 28. At up 1 the angle is 0,
        // which matches the muzzle's angle in the stream overlay.
        const double up = i <= 6 ? ramp(i, 0, 6) : 1.0 - ramp(i, 24, 28);
        q.frontHand = QPointF(60 + (hand.x() - 60) * up, 300 + (hand.y() - 300) * up);
        q.prop = Prop::SquirtGun;
        q.propAngle = 40.0 * (1.0 - up);
        q.lookX = 1.0;
        q.mouthStyle = MouthStyle::Smirk;
        q.brow = -0.5;
    }
    if (i >= 13 && i <= 18) {
        q.mouthStyle = MouthStyle::Grin;
        d.blink = 1.0;
        d.lean = -7.0;
        d.mouthStyle = MouthStyle::Yawn;
        d.mouth = 6;
        d.brow = 1.0;
        f.overlay = [hand, i](QPainter& p, const StageLayout& layout) {
            const QPointF muzzle =
                layout.toStage(Anchor::Quib, propPoint(Anchor::Quib, hand, 0.0, QPointF(70, -7)));
            const QPointF face = layout.toStage(Anchor::Dorv, kDorvFace + QPointF(-20, 40));
            StageEffects::waterStream(p, muzzle, face, 9.0 * layout.anchorScale(Anchor::Quib), i);
        };
    } else if (i >= 19) {
        d.brow = -1.0;
        d.lookX = 1.0;
        d.mouthStyle = MouthStyle::Frown;
        f.overlay = [i](QPainter& p, const StageLayout& layout) {
            p.setTransform(layout.anchorTransform(Anchor::Dorv), true);
            // The drops start at y 120 on frame 19 and fall 6 units a frame, reaching 180 at frame
            // 29.
            StageEffects::drops(p, QPointF(150, 120 + (i - 19) * 6), 70, i);
        };
    }
    return f;
}

} // namespace

FrameFolders ActionAnimations::folders()
{
    // Each entry holds a folder name, a frame count and the function that poses each frame.
    return {
        {QStringLiteral("dorv_box"), 25, box},          {QStringLiteral("dorv_gun_hit"), 25, gunHit},
        {QStringLiteral("dorv_gun_miss"), 25, gunMiss}, {QStringLiteral("quib_airhorn"), 20, airhorn},
        {QStringLiteral("quib_straw"), 20, straw},      {QStringLiteral("quib_squirt"), 30, squirt},
    };
}

} // namespace assetgen
