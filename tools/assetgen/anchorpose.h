#pragma once

#include <QPointF>

#include <optional>

namespace assetgen {

enum class MouthStyle { Talk, Yawn, Frown, Smirk, Grin, Pucker };

// What an anchor holds in its front hand (the hand on the side of the other anchor).
enum class Prop { None, Horn, Straw, SquirtGun, Glove, ToyGun, Watch };

// Everything that varies in an anchor's picture from frame to frame. The default value is the
// rest pose: eyes open, mouth closed, sitting straight, hands down behind the desk. Coordinates
// are in the anchor's local drawing space (see StageLayout); "front" means towards the other
// anchor, so the same pose reads the same way for both.
struct AnchorPose
{
    double blink = 0.0; // eyelids: 0 open, 1 shut
    int mouth = 0;      // 0 closed .. 15 wide
    MouthStyle mouthStyle = MouthStyle::Talk;
    double lookX = 0.0; // pupils, -1 .. 1; positive looks towards the front
    double lookY = 0.0; // positive looks down
    double brow = 0.0;  // -1 frown .. 1 raised
    double lean = 0.0;  // degrees about the desk line, positive leans to the front
    double headTilt = 0.0;
    double headDy = 0.0; // nod, positive down
    double bodyDx = 0.0; // positive towards the front
    double bodyDy = 0.0;
    double squashX = 1.0;
    double squashY = 1.0;
    double turn = 0.0; // degrees about the vertical axis; 180 shows the back
    double soot = 0.0; // 0 clean .. 1 blackened
    // Raised hands as (distance from the centre line towards the front, height), local units.
    std::optional<QPointF> frontHand;
    std::optional<QPointF> backHand;
    Prop prop = Prop::None;
    double propAngle = 0.0; // degrees, 0 points to the front
    double propReach = 0.0; // how far a spring glove or a stream reaches, local units
    bool propFlag = false;  // the toy gun shows its flag

    bool operator==(const AnchorPose&) const = default;
};

} // namespace assetgen
