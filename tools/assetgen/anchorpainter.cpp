/*
 * Draws one news anchor with QPainter from an AnchorPose. The static Figure data supplies each
 * anchor's colours and face geometry, and paint() draws torso, head, face, then arms and props in
 * that order, each under nested save/restore transforms. direction() flips the x sense, so that
 * "front" distances and angles in a pose point towards the other anchor for both anchors; frontX()
 * turns such a distance into a local x. Soot darkens skin, suit, hair, shirt and nose by mixing
 * each towards one dark colour with its own strength. paint() restores the painter at the end, so
 * the caller's transform and state come back unchanged.
 */
#include "anchorpainter.h"

#include "textpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

// Vertical centre line of the local drawing space: eye mirroring, turn scaling and frontX all
// pivot on x = 150.
constexpr double kCentreX = 150.0;
const QColor kOutline(28, 24, 26);
const QColor kSootColour(38, 36, 36);
const QColor kEyeWhite(250, 250, 246);
const QColor kMouthInside(92, 18, 24);
const QColor kTongue(222, 96, 110);

// The parts of each anchor that differ; everything else is drawn the same way.
struct Figure
{
    QColor skin;
    QColor skinShade;
    QColor suit;
    QColor hair;
    QPointF eye; // the screen-left eye; the other mirrors it about the centre line
    // Half-axes of each eye ellipse; pupil size, pupil travel and brow height are all derived from
    // them.
    double eyeRx;
    double eyeRy;
    QPointF mouth;
    double mouthWidth;
    // Height of both shoulder joints, where the raised arms start.
    double shoulderY;
};

// Built once on first call; every value other than Anchor::Quib gets the Dorv figure.
const Figure& figure(Anchor anchor)
{
    static const Figure quib{QColor(242, 140, 40),
                             QColor(214, 108, 24),
                             QColor(46, 155, 79),
                             QColor(92, 58, 26),
                             QPointF(122, 106),
                             19.0,
                             22.0,
                             QPointF(150, 160),
                             54.0,
                             232.0};
    static const Figure dorv{QColor(79, 134, 232),
                             QColor(52, 100, 196),
                             QColor(59, 66, 82),
                             QColor(36, 36, 48),
                             QPointF(130, 88),
                             15.0,
                             17.0,
                             QPointF(150, 152),
                             42.0,
                             236.0};
    return anchor == Anchor::Quib ? quib : dorv;
}

// Linear blend per channel from a (t = 0) to b (t = 1), e.g. t = 0.5 lands halfway; t is clamped
// so soot outside 0..1 cannot overshoot. Alpha is not carried over, so the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Round joins and caps make thick strokes, such as the 30-wide arm edge, end in rounded tips.
QPen outlinePen(double width = 4.0)
{
    QPen pen(kOutline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// +1 for Quib and -1 for Dorv. Multiplying a front offset, lean or tilt by it mirrors Dorv, so one
// pose faces the other anchor on both sides.
double direction(Anchor anchor)
{
    return anchor == Anchor::Quib ? 1.0 : -1.0;
}

// Starts bottom-left at y = 430, climbs one side, rounds over the shoulders and descends the
// other; closeSubpath draws the bottom edge.
QPainterPath torsoPath(Anchor anchor)
{
    QPainterPath path;
    if (anchor == Anchor::Quib) {
        path.moveTo(52, 430);
        path.lineTo(62, 250);
        path.cubicTo(64, 215, 90, 200, 118, 198);
        path.lineTo(182, 198);
        path.cubicTo(210, 200, 236, 215, 238, 250);
        path.lineTo(248, 430);
    } else {
        path.moveTo(48, 430);
        path.lineTo(58, 252);
        path.cubicTo(60, 220, 84, 204, 112, 202);
        path.lineTo(188, 202);
        path.cubicTo(216, 204, 240, 220, 242, 252);
        path.lineTo(252, 430);
    }
    path.closeSubpath();
    return path;
}

// Quib stops after the white V. Dorv also gets a knot and a tie, which take soot at 0.7 rather
// than the shirt's 0.6.
void paintShirtFront(QPainter& p, Anchor anchor, double soot)
{
    p.setPen(outlinePen(3.0));
    p.setBrush(mix(QColor(245, 245, 240), kSootColour, soot * 0.6));
    if (anchor == Anchor::Quib) {
        p.drawPolygon(QPolygonF({QPointF(122, 199), QPointF(178, 199), QPointF(150, 262)}));
        return;
    }
    p.drawPolygon(QPolygonF({QPointF(126, 203), QPointF(174, 203), QPointF(150, 268)}));
    p.setBrush(mix(QColor(214, 40, 40), kSootColour, soot * 0.7));
    p.drawPolygon(QPolygonF({QPointF(142, 205), QPointF(158, 205), QPointF(155, 218), QPointF(145, 218)}));
    p.drawPolygon(QPolygonF(
        {QPointF(145, 218), QPointF(155, 218), QPointF(162, 266), QPointF(150, 280), QPointF(138, 266)}));
}

// Quib's head is a plain ellipse. Dorv's has a domed top and straight sides that narrow to a
// square jaw at y = 184.
QPainterPath headPath(Anchor anchor)
{
    QPainterPath path;
    if (anchor == Anchor::Quib) {
        path.addEllipse(QPointF(150, 116), 76, 74);
        return path;
    }
    path.moveTo(102, 70);
    path.cubicTo(102, 30, 120, 18, 150, 18);
    path.cubicTo(180, 18, 198, 30, 198, 70);
    path.lineTo(204, 148);
    path.lineTo(188, 184);
    path.lineTo(112, 184);
    path.lineTo(96, 148);
    path.closeSubpath();
    return path;
}

// shift moves both ears sideways together; paint passes sinTurn * 24, against the face's +40, so
// ears and face slide in opposite directions when the anchor turns. Arc angles are in sixteenths
// of a degree, as Qt expects.
void paintEars(QPainter& p, Anchor anchor, const QColor& skin, double shift)
{
    p.setPen(outlinePen(3.5));
    p.setBrush(skin);
    if (anchor == Anchor::Quib) {
        p.drawEllipse(QPointF(76 - shift, 122), 12, 15);
        p.drawEllipse(QPointF(224 - shift, 122), 12, 15);
        return;
    }
    p.drawEllipse(QPointF(84 - shift, 100), 22, 34);
    p.drawEllipse(QPointF(216 - shift, 100), 22, 34);
    p.setPen(QPen(figure(anchor).skinShade.darker(120), 3.0));
    p.drawArc(QRectF(74 - shift, 78, 20, 44), 90 * 16, 180 * 16);
    p.drawArc(QRectF(206 - shift, 78, 20, 44), -90 * 16, 180 * 16);
}

// The tuft is always drawn. When back is true, paint() skips the face, and a large hair shape over
// the head shows the back of the head instead.
void paintHair(QPainter& p, Anchor anchor, bool back, const QColor& hair)
{
    p.setPen(outlinePen(3.0));
    p.setBrush(hair);
    if (anchor == Anchor::Quib) {
        p.drawPolygon(QPolygonF({QPointF(118, 52), QPointF(124, 14), QPointF(140, 44), QPointF(150, 4),
                                 QPointF(160, 44), QPointF(176, 16), QPointF(182, 52), QPointF(150, 60)}));
        if (back) {
            p.drawEllipse(QPointF(150, 100), 60, 50);
        }
        return;
    }
    QPainterPath top;
    top.moveTo(104, 60);
    top.cubicTo(104, 26, 122, 14, 150, 14);
    top.cubicTo(178, 14, 196, 26, 196, 60);
    top.lineTo(180, 44);
    top.lineTo(120, 44);
    top.closeSubpath();
    p.drawPath(top);
    if (back) {
        p.drawRoundedRect(QRectF(108, 30, 84, 90), 30, 30);
    }
}

// Pupil radius is 0.42 * rx, and its offset is clamped so it stays inside the white. For rx = 19,
// pupilR is about 7.98, so the pupil moves at most 19 - 7.98 - 2 = 9.02 sideways. dir mirrors
// lookX, so positive lookX looks to the front.
void paintEye(QPainter& p, QPointF centre, double rx, double ry, const AnchorPose& pose, double dir,
              const QColor& lid)
{
    const QRectF eyeRect(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
    p.setPen(outlinePen(3.0));
    p.setBrush(kEyeWhite);
    p.drawEllipse(eyeRect);
    const double pupilR = rx * 0.42;
    const QPointF pupil(centre.x() + std::clamp(pose.lookX, -1.0, 1.0) * dir * (rx - pupilR - 2),
                        centre.y() + std::clamp(pose.lookY, -1.0, 1.0) * (ry - pupilR - 2));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(pupil, pupilR, pupilR);
    p.setBrush(Qt::white);
    p.drawEllipse(pupil + QPointF(-pupilR * 0.35, -pupilR * 0.35), pupilR * 0.3, pupilR * 0.3);
    // The lid is a rectangle that grows down from the top by the fraction closed, clipped to a
    // slightly enlarged eye ellipse so it covers the white edge to edge.
    if (pose.blink > 0.0) {
        const double closed = std::clamp(pose.blink, 0.0, 1.0);
        QPainterPath eye;
        eye.addEllipse(eyeRect.adjusted(-1, -1, 1, 1));
        p.save();
        p.setClipPath(eye);
        p.setBrush(lid);
        p.drawRect(QRectF(eyeRect.left() - 2, eyeRect.top() - 2, eyeRect.width() + 4,
                          (eyeRect.height() + 4) * closed));
        p.restore();
        p.setPen(outlinePen(3.0));
        p.setBrush(Qt::NoBrush);
        const double lidY = eyeRect.top() - 2 + (eyeRect.height() + 4) * closed;
        // Half-width of the ellipse chord at the lid line. For closed = 0.5 and ry = 22, lidY =
        // top - 2 + 48 * 0.5 = centre.y, so half = rx. When closed = 1, lidY lies 2 past the
        // ellipse and max(0) turns the negative root argument into a zero-length line.
        const double half = std::sqrt(std::max(0.0, 1.0 - std::pow((lidY - centre.y()) / ry, 2.0))) * rx;
        p.drawLine(QPointF(centre.x() - half, lidY), QPointF(centre.x() + half, lidY));
    }
    // The outline is redrawn last so the lid fill does not cover the eye's edge.
    p.setPen(outlinePen(3.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(eyeRect);
}

// The second point of the line is always the inner end, next to the centre line. Example: brow =
// -1 gives lift = ry and slant = 6 + 8 = 14, so the inner end drops 14 into a frown; brow = 1
// gives lift = ry + 16 and slant = -6, raising the inner end.
void paintBrow(QPainter& p, QPointF eye, double ry, double rx, double brow, bool left, bool heavy)
{
    const double lift = ry + 8 + brow * 8;
    const double slant = -brow * 6.0 + (brow < 0 ? 8.0 : 0.0);
    const double inner = left ? 1.0 : -1.0;
    QPen pen = outlinePen(heavy ? 7.0 : 4.5);
    p.setPen(pen);
    p.drawLine(QPointF(eye.x() - rx * inner, eye.y() - lift),
               QPointF(eye.x() + rx * inner, eye.y() - lift + slant));
}

// mouth is clamped to 0..15. Qt arc angles run anticlockwise from three o'clock in sixteenths of a
// degree, so 200..340 is the lower rim (a closed smile) and 20..160 the upper (a frown).
void paintMouth(QPainter& p, QPointF c, double width, const AnchorPose& pose)
{
    const int level = std::clamp(pose.mouth, 0, 15);
    p.setPen(outlinePen(3.5));
    switch (pose.mouthStyle) {
    case MouthStyle::Talk: {
        if (level == 0) {
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(c.x() - width / 2, c.y() - 10, width, 16), 200 * 16, 140 * 16);
            return;
        }
        // Width grows by 3% and height by 2.6 per level. Level 3 gives h = 12.8, with no tongue.
        // Level 4 gives h = 15.4, which passes 14 and adds tongue and teeth.
        const double w = width * (0.7 + level * 0.03);
        const double h = 5.0 + level * 2.6;
        QPainterPath mouth;
        mouth.moveTo(c.x() - w / 2, c.y() - 2);
        mouth.cubicTo(c.x() - w / 4, c.y() - 6, c.x() + w / 4, c.y() - 6, c.x() + w / 2, c.y() - 2);
        mouth.cubicTo(c.x() + w / 2, c.y() + h * 0.9, c.x() - w / 2, c.y() + h * 0.9, c.x() - w / 2,
                      c.y() - 2);
        p.setBrush(kMouthInside);
        p.drawPath(mouth);
        if (h > 14) {
            p.save();
            p.setClipPath(mouth);
            p.setPen(Qt::NoPen);
            p.setBrush(kTongue);
            p.drawEllipse(QPointF(c.x(), c.y() + h * 0.75), w * 0.3, h * 0.3);
            p.setBrush(Qt::white);
            // White band along the top of the open mouth, clipped to the mouth shape, reads as the
            // upper teeth.
            p.drawRect(QRectF(c.x() - w / 2, c.y() - 8, w, 8 + h * 0.12));
            p.restore();
        }
        return;
    }
    case MouthStyle::Yawn: {
        // Narrow and tall: at level 15 the width is 0.825 * width and the height is 8 + 51 = 59.
        const double w = width * (0.3 + level * 0.035);
        const double h = 8.0 + level * 3.4;
        p.setBrush(kMouthInside);
        p.drawEllipse(QRectF(c.x() - w / 2, c.y() - h * 0.35, w, h));
        return;
    }
    case MouthStyle::Frown:
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(c.x() - width / 2.5, c.y(), width / 1.25, 22), 20 * 16, 140 * 16);
        return;
    case MouthStyle::Smirk: {
        QPainterPath smirk;
        smirk.moveTo(c.x() - width / 2.4, c.y() + 4);
        smirk.quadTo(c.x(), c.y() + 8, c.x() + width / 2.2, c.y() - 8);
        p.setBrush(Qt::NoBrush);
        p.drawPath(smirk);
        return;
    }
    case MouthStyle::Grin: {
        QPainterPath grin;
        grin.moveTo(c.x() - width / 2, c.y() - 4);
        grin.lineTo(c.x() + width / 2, c.y() - 4);
        grin.quadTo(c.x(), c.y() + 26, c.x() - width / 2, c.y() - 4);
        p.setBrush(Qt::white);
        p.drawPath(grin);
        return;
    }
    case MouthStyle::Pucker:
        p.setBrush(kMouthInside);
        p.drawEllipse(c, 7.0 + level * 0.4, 8.0 + level * 0.4);
        return;
    }
}

// The right eye mirrors the left about x = 150 (Quib's 122 becomes 178). Both eyes share dir, so
// the pupils look the same way. lid is the sooted skin passed in from paint(), so closed lids
// match the face.
void paintFace(QPainter& p, Anchor anchor, const AnchorPose& pose, const QColor& lid)
{
    const Figure& f = figure(anchor);
    const double dir = direction(anchor);
    const QPointF left = f.eye;
    const QPointF right(2 * kCentreX - f.eye.x(), f.eye.y());
    paintEye(p, left, f.eyeRx, f.eyeRy, pose, dir, lid);
    paintEye(p, right, f.eyeRx, f.eyeRy, pose, dir, lid);
    const bool heavy = anchor == Anchor::Dorv;
    paintBrow(p, left, f.eyeRy, f.eyeRx, pose.brow, true, heavy);
    paintBrow(p, right, f.eyeRy, f.eyeRx, pose.brow, false, heavy);
    p.setPen(outlinePen(3.0));
    p.setBrush(mix(f.skinShade, kSootColour, pose.soot * 0.8));
    if (anchor == Anchor::Quib) {
        p.drawEllipse(QPointF(150, 134), 13, 10);
    } else {
        p.drawEllipse(QPointF(150, 116), 10, 20);
    }
    paintMouth(p, f.mouth, f.mouthWidth, pose);
}

// Mirrors with dir first and rotates inside that mirror, so one propAngle turns the prop the same
// visible way on both anchors. A prop is drawn only when paint() has a raised hand for it.
void paintProp(QPainter& p, Anchor anchor, const AnchorPose& pose, QPointF hand)
{
    const double dir = direction(anchor);
    p.save();
    p.translate(hand);
    p.scale(dir, 1.0); // props are drawn pointing to +x, the front
    p.rotate(pose.propAngle);
    p.setPen(outlinePen(3.0));
    switch (pose.prop) {
    case Prop::None:
        break;
    case Prop::Horn: {
        // Mouthpiece at the hand, the bell flaring out towards the front.
        p.setBrush(QColor(240, 190, 40));
        p.drawRect(QRectF(0, -6, 64, 12));
        p.drawPolygon(QPolygonF({QPointF(62, -6), QPointF(112, -32), QPointF(112, 32), QPointF(62, 6)}));
        p.setBrush(QColor(214, 40, 40));
        p.drawRoundedRect(QRectF(14, -13, 28, 26), 6, 6);
        break;
    }
    case Prop::SquirtGun: {
        p.setBrush(QColor(40, 170, 230));
        p.drawRoundedRect(QRectF(-10, -16, 70, 22), 8, 8);
        p.drawRoundedRect(QRectF(-6, 0, 18, 34), 5, 5);
        p.setBrush(QColor(250, 210, 40));
        p.drawEllipse(QPointF(20, -22), 12, 9);
        p.drawRect(QRectF(58, -12, 12, 10));
        break;
    }
    case Prop::Glove: {
        // The spring is a zigzag of 17 points alternating at ±10, evenly spread from 0 to reach
        // (every 5 units for reach = 80). It is skipped at reach 1 or below, and the glove is then
        // moved to the spring's end.
        const double reach = pose.propReach;
        if (reach > 1.0) {
            QPolygonF spring;
            const int turns = 8;
            for (int i = 0; i <= turns * 2; ++i) {
                spring << QPointF(reach * i / (turns * 2.0), (i % 2 == 0) ? -10.0 : 10.0);
            }
            p.setPen(outlinePen(4.0));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(spring);
            p.setPen(outlinePen(3.0));
        }
        p.translate(reach, 0);
        p.setBrush(QColor(220, 30, 36));
        p.drawRoundedRect(QRectF(-14, -26, 22, 52), 6, 6);
        p.drawEllipse(QPointF(26, 0), 30, 32);
        p.drawEllipse(QPointF(16, -22), 14, 12);
        break;
    }
    case Prop::ToyGun: {
        p.setBrush(QColor(110, 110, 120));
        p.drawRect(QRectF(-6, -14, 56, 16));
        p.drawRoundedRect(QRectF(-6, 0, 16, 30), 4, 4);
        p.setBrush(QColor(255, 120, 20));
        p.drawRect(QRectF(50, -14, 8, 16));
        if (pose.propFlag) {
            p.setPen(outlinePen(2.5));
            p.drawLine(QPointF(58, -6), QPointF(58 + pose.propReach, -6));
            // At the muzzle tip plus propReach. The second scale(dir) undoes the mirror so the
            // text is not reversed, and the rectangle starts at 0 or -110 so it always extends
            // towards the front.
            p.translate(58 + pose.propReach, -6);
            p.scale(dir, 1.0); // the flag's text reads left to right on both sides
            p.setBrush(QColor(255, 255, 255));
            const QRectF flag(dir > 0 ? 0 : -110, -44, 110, 44);
            p.drawRect(flag);
            TextPainter::drawCentred(p, flag, QStringLiteral("BANG"), 28, QColor(214, 30, 30));
        }
        break;
    }
    case Prop::Watch: {
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(-8, -16, 16, 32));
        p.setBrush(QColor(250, 230, 120));
        p.drawEllipse(QPointF(0, 0), 13, 13);
        p.drawLine(QPointF(0, 0), QPointF(0, -9));
        p.drawLine(QPointF(0, 0), QPointF(7, 0));
        break;
    }
    case Prop::Straw: {
        // The cup sits in the hand; the straw runs up to the mouth. propReach is how full the cup
        // is, propFlag shows the drink rising in the straw.
        p.restore();
        p.save();
        const QPointF mouth = AnchorPainter::mouthCentre(anchor) + QPointF(0, 6);
        const QPointF strawFoot = hand + QPointF(0, -30);
        p.setPen(QPen(kOutline, 8.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(strawFoot, mouth);
        p.setPen(QPen(pose.propFlag ? QColor(150, 70, 30) : QColor(240, 240, 240), 5.0, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawLine(strawFoot, mouth);
        p.setPen(outlinePen(3.0));
        p.setBrush(QColor(250, 250, 250));
        const QPolygonF cup({hand + QPointF(-22, -44), hand + QPointF(22, -44), hand + QPointF(17, 20),
                             hand + QPointF(-17, 20)});
        p.drawPolygon(cup);
        // propReach is reused here as a 0..1 fill level. top = 18 - level * 58, so a full cup
        // reaches -40, just under the rim at -44. The sides move inwards by 0.07 per unit of
        // height to follow the taper, e.g. level 0.5 gives top = -11 and an inset of about 2.
        const double level = std::clamp(pose.propReach, 0.0, 1.0);
        if (level > 0.0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 70, 30));
            const double top = 18 - level * 58;
            p.drawPolygon(QPolygonF({hand + QPointF(-19 + (18 - top) * 0.07, top),
                                     hand + QPointF(19 - (18 - top) * 0.07, top), hand + QPointF(16, 18),
                                     hand + QPointF(-16, 18)}));
        }
        p.setPen(outlinePen(3.0));
        p.setBrush(QColor(230, 40, 60));
        p.drawRect(QRectF(hand + QPointF(-20, -32), QSizeF(40, 10)));
        break;
    }
    }
    p.restore();
}

// A 30-wide dark stroke with the 23-wide sleeve stroke on top leaves a 3.5-wide outline on each
// side; the hand circle is drawn last, over the sleeve end.
void paintArm(QPainter& p, QPointF shoulder, QPointF hand, const QColor& sleeve, const QColor& skin)
{
    QPen edge = outlinePen(30.0);
    p.setPen(edge);
    p.drawLine(shoulder, hand);
    QPen fill(sleeve, 23.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(fill);
    p.drawLine(shoulder, hand);
    p.setPen(outlinePen(3.0));
    p.setBrush(skin);
    p.drawEllipse(hand, 16, 16);
}

} // namespace

// Adds towardsFront to the centre for Quib and subtracts it for Dorv, e.g. 78 gives 228 for Quib
// and 72 for Dorv.
double AnchorPainter::frontX(Anchor anchor, double towardsFront)
{
    return kCentreX + direction(anchor) * towardsFront;
}

QPointF AnchorPainter::mouthCentre(Anchor anchor)
{
    return figure(anchor).mouth;
}

QColor AnchorPainter::skin(Anchor anchor)
{
    return figure(anchor).skin;
}

// The soot strengths differ per part (skin 0.85, suit 0.6, hair 0.5). The body offset and lean are
// mirrored by dir. Lean and squash pivot on the desk line at the centre, so squashing keeps the
// figure on the desk.
void AnchorPainter::paint(QPainter& p, Anchor anchor, const AnchorPose& pose)
{
    const Figure& f = figure(anchor);
    const double dir = direction(anchor);
    const QColor skin = mix(f.skin, kSootColour, pose.soot * 0.85);
    const QColor suit = mix(f.suit, kSootColour, pose.soot * 0.6);
    const QColor hair = mix(f.hair, kSootColour, pose.soot * 0.5);

    const double radians = pose.turn * std::numbers::pi / 180.0;
    const double cosTurn = std::cos(radians);
    const double sinTurn = std::sin(radians);
    // The back view starts just past 90 degrees of turn, when cos drops below -0.05 (about 92.9
    // degrees); the face and shirt front are then skipped.
    const bool back = cosTurn < -0.05;
    // Narrows the body from full width facing front or back to 0.72 in profile.
    const double bodyScaleX = 0.72 + 0.28 * std::abs(cosTurn);

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(pose.bodyDx * dir, pose.bodyDy);
    p.translate(kCentreX, StageLayout::kLocalDesk);
    p.rotate(pose.lean * dir);
    p.scale(pose.squashX, pose.squashY);
    p.translate(-kCentreX, -StageLayout::kLocalDesk);

    // Torso
    p.save();
    p.translate(kCentreX, 0);
    p.scale(bodyScaleX, 1.0);
    p.translate(-kCentreX, 0);
    p.setPen(outlinePen());
    p.setBrush(suit);
    p.drawPath(torsoPath(anchor));
    if (!back) {
        p.save();
        p.translate(kCentreX + sinTurn * 30, 0);
        // Shifted by up to 30 and narrowed with the turn; the 0.2 floor keeps at least a fifth of
        // the width, so the front never collapses to a line.
        p.scale(std::max(0.2, std::abs(cosTurn)), 1.0);
        p.translate(-kCentreX, 0);
        paintShirtFront(p, anchor, pose.soot);
        p.restore();
    }
    p.setPen(outlinePen());
    p.setBrush(skin);
    p.drawRect(QRectF(133, anchor == Anchor::Quib ? 176 : 172, 34, 28));
    p.restore();

    // Head
    p.save();
    // Nod offset first, then tilt about the neck point (150, 190), so the head rocks on the neck
    // rather than about the origin.
    p.translate(0, pose.headDy);
    p.translate(kCentreX, 190);
    p.rotate(pose.headTilt * dir);
    p.translate(-kCentreX, -190);
    p.save();
    p.translate(kCentreX, 0);
    p.scale(0.8 + 0.2 * std::abs(cosTurn), 1.0);
    p.translate(-kCentreX, 0);
    paintEars(p, anchor, skin, sinTurn * 24);
    p.setPen(outlinePen());
    p.setBrush(skin);
    p.drawPath(headPath(anchor));
    paintHair(p, anchor, back, hair);
    p.restore();
    if (!back) {
        p.save();
        // The face slides 40 * sinTurn towards the turn while the ears slide the other way;
        // together they read as a head turning.
        p.translate(kCentreX + sinTurn * 40, 0);
        p.scale(std::max(0.2, std::abs(cosTurn)), 1.0);
        p.translate(-kCentreX, 0);
        paintFace(p, anchor, pose, skin);
        p.restore();
    }
    p.restore();

    // Raised arms and what they hold
    const QPointF frontShoulder(frontX(anchor, 78.0 * bodyScaleX), f.shoulderY);
    const QPointF backShoulder(frontX(anchor, -78.0 * bodyScaleX), f.shoulderY);
    // The back arm is drawn first so the front arm overlaps it. The watch goes only on the back
    // hand, and every other prop only on the front hand; a prop whose hand is not raised is not
    // drawn.
    if (pose.backHand) {
        const QPointF hand(frontX(anchor, pose.backHand->x()), pose.backHand->y());
        paintArm(p, backShoulder, hand, suit, skin);
        if (pose.prop == Prop::Watch) {
            paintProp(p, anchor, pose, hand);
        }
    }
    if (pose.frontHand) {
        const QPointF hand(frontX(anchor, pose.frontHand->x()), pose.frontHand->y());
        paintArm(p, frontShoulder, hand, suit, skin);
        if (pose.prop != Prop::Watch) {
            paintProp(p, anchor, pose, hand);
        }
    }
    p.restore();
}

} // namespace assetgen
