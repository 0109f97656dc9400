/*
 * Defines the reaction animations as frame folders, each holding a name, a frame count and a
 * function from frame index to StageFrame. A default StageFrame is the rest picture, so each
 * function returns it untouched outside its active span and otherwise edits just one anchor's
 * pose, through poseOf. plateau supplies the ease-in and ease-out weight that scales most poses.
 * Pokes and rotations are parameterised by anchor, and folders() lists every folder with its
 * count.
 */
#include "reactionanimations.h"

#include "anchorpainter.h"
#include "stageeffects.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

AnchorPose& poseOf(StageFrame& frame, Anchor anchor)
{
    return anchor == Anchor::Quib ? frame.quib : frame.dorv;
}

// 0 at the ends of a span, 1 in its middle part, ramping over `ramp` frames.
double plateau(int i, int first, int last, int ramp)
{
    // Example plateau(i, 1, 19, 3): i = 1 gives 1/3, i = 2 gives 2/3, i = 3 to 17 give 1, i = 18
    // gives 2/3, i = 19 gives 1/3. The min over three terms takes whichever ramp is shorter.
    if (i < first || i > last) {
        return 0.0;
    }
    return std::min({1.0, double(i - first + 1) / ramp, double(last - i + 1) / ramp});
}

// Frame 0 of every reaction is the plain rest picture; the program drops it.
StageFrame rollEyes(int i)
{
    StageFrame f;
    AnchorPose& p = f.quib;
    // The folder has 21 frames, so frame 20 returns to rest along with frame 0.
    if (i == 0 || i >= 20) {
        return f;
    }
    const double amount = plateau(i, 1, 19, 3);
    // The eye angle holds at 0 until frame 3 and then sweeps one full circle by frame 14. For
    // example, frame 8 is at 5/11 of the turn.
    const double a = std::clamp((i - 3) / 11.0, 0.0, 1.0) * 2.0 * kPi;
    p.lookX = std::sin(a) * amount;
    p.lookY = -std::cos(a) * amount;
    p.blink = 0.3 * amount;
    p.brow = 0.8 * amount;
    p.mouthStyle = MouthStyle::Smirk;
    p.headTilt = -5.0 * amount;
    return f;
}

StageFrame nod(int i)
{
    StageFrame f;
    AnchorPose& p = f.dorv;
    if (i == 0 || i >= 19) {
        return f;
    }
    // |sin| repeats every six frames: 0 at frames 1, 7 and 13, peaking at 14 px at frames 4, 10
    // and 16. That gives three bobs before the rest frame 19.
    p.headDy = 14.0 * std::abs(std::sin((i - 1) * kPi / 6.0));
    p.lookY = 0.4;
    p.blink = 0.35;
    p.mouthStyle = MouthStyle::Grin;
    p.brow = 0.3;
    return f;
}

StageFrame yawn(int i)
{
    StageFrame f;
    AnchorPose& p = f.quib;
    if (i == 0 || i >= 25) {
        return f;
    }
    const double open = plateau(i, 1, 23, 5);
    p.mouthStyle = MouthStyle::Yawn;
    // The mouth opens over five frames: frame 1 gives round(15 * 0.2) = 3, and frames 5 to 19 give
    // 15.
    p.mouth = int(std::lround(15 * open));
    // The factor 1.2 shuts the eyes fully once the mouth is at least 5/6 open.
    p.blink = std::min(1.0, open * 1.2);
    p.headTilt = -8.0 * open;
    p.brow = 0.6 * open;
    const double stretch = plateau(i, 3, 20, 4);
    // Outside frames 3 to 20 the hands keep the pose's default place. At full stretch they reach
    // (120, 60) and (-120, 60).
    if (stretch > 0.0) {
        p.frontHand = QPointF(90 + 30 * stretch, 250 - 190 * stretch);
        p.backHand = QPointF(-90 - 30 * stretch, 250 - 190 * stretch);
    }
    return f;
}

StageFrame scorn(int i)
{
    StageFrame f;
    AnchorPose& p = f.dorv;
    if (i == 0 || i >= 20) {
        return f;
    }
    const double amount = plateau(i, 1, 19, 4);
    p.turn = -25.0 * amount;
    p.lookX = -0.9 * amount;
    p.lookY = -0.2 * amount;
    p.blink = 0.45 * amount;
    p.brow = -0.9 * amount;
    p.headTilt = -7.0 * amount;
    // Within the active frames the mouth smirks in frames 5 to 15 and frowns before and after.
    p.mouthStyle = i >= 5 && i <= 15 ? MouthStyle::Smirk : MouthStyle::Frown;
    return f;
}

// Squashed by the poke, then bouncing back.
FrameFolder poke(const QString& name, Anchor anchor)
{
    return {name, 12, [anchor](int i) {
                // Vertical scale per frame: squashed to 0.72, overshooting to 1.08, then settling
                // at 1 from frame 8.
                static constexpr double kSquash[] = {1.0,  0.78, 0.72, 0.86, 1.08, 1.04,
                                                     0.96, 1.02, 1.0,  1.0,  1.0,  1.0};
                StageFrame f;
                AnchorPose& p = poseOf(f, anchor);
                // Clamping makes indices outside 0 to 11 reuse the first or last entry.
                const double s = kSquash[std::clamp(i, 0, 11)];
                p.squashY = s;
                // The width widens as the height shrinks; at 0.72 it is about 1.18.
                p.squashX = 1.0 / std::sqrt(s);
                if (i >= 1 && i <= 3) {
                    p.blink = 1.0;
                    p.mouthStyle = MouthStyle::Yawn;
                    p.mouth = 6;
                } else if (i >= 4 && i <= 8) {
                    p.brow = 1.0;
                    p.mouthStyle = MouthStyle::Frown;
                }
                if (i >= 1 && i <= 2) {
                    // The overlay runs later, so anchor and i are copied into it. Combining with
                    // the anchor's transform draws the star in that anchor's own coordinates. The
                    // star shrinks from 26 at frame 1 to 22 at frame 2.
                    f.overlay = [anchor, i](QPainter& painter, const StageLayout& layout) {
                        painter.setTransform(layout.anchorTransform(anchor), true);
                        StageEffects::star(painter, QPointF(AnchorPainter::frontX(anchor, -20), 250),
                                           30 - i * 4, QColor(255, 240, 120));
                    };
                }
                return f;
            }};
}

// The anchor turns about his own axis: frames 0-3 are the first steps (a drag shows them),
// then all the way round and back to the front.
FrameFolder rotate(const QString& name, Anchor anchor, double sign)
{
    return {name, 16, [anchor, sign](int i) {
                StageFrame f;
                AnchorPose& p = poseOf(f, anchor);
                // About 25.7 degrees per frame, so frames 0 to 3 reach about 77 degrees. From
                // frame 14 on the turn is forced to 0, which leaves frames 14 and 15 facing front.
                p.turn = sign * 360.0 * std::min(i, 14) / 14.0;
                if (std::min(i, 14) == 14) {
                    p.turn = 0.0;
                }
                if (i >= 12) {
                    // In the last four frames the gaze swings with sin(2i), for example about
                    // -0.72 at frame 12.
                    p.lookX = std::sin(i * 2.0) * 0.8;
                    p.brow = 0.5;
                }
                return f;
            }};
}

} // namespace

FrameFolders ReactionAnimations::folders()
{
    // The 21-frame folders are rest frame 0, active frames 1 to 19, and a closing rest frame. The
    // yawn's 26 frames cover its longer 1 to 23 span.
    return {
        {QStringLiteral("quib_rolleyes"), 21, rollEyes},
        {QStringLiteral("dorv_nodes"), 21, nod},
        {QStringLiteral("quib_yawn"), 26, yawn},
        {QStringLiteral("dorv_scorn"), 21, scorn},
        poke(QStringLiteral("quib_poke"), Anchor::Quib),
        poke(QStringLiteral("dorv_poke"), Anchor::Dorv),
        rotate(QStringLiteral("quib_rotate_left"), Anchor::Quib, -1.0),
        rotate(QStringLiteral("quib_rotate_right"), Anchor::Quib, 1.0),
        rotate(QStringLiteral("dorv_rotate_left"), Anchor::Dorv, -1.0),
        rotate(QStringLiteral("dorv_rotate_right"), Anchor::Dorv, 1.0),
    };
}

} // namespace assetgen
