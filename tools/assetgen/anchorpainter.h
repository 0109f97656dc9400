#pragma once

#include "anchorpose.h"
#include "stagelayout.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace assetgen {

// Draws one anchor in its local space (the caller sets the anchor's transform): Quib, round and
// orange in a green suit with a spiky tuft; Dorv, tall, blue and square-jawed, with big ears and
// a red tie.
class AnchorPainter
{
  public:
    static void paint(QPainter& painter, Anchor anchor, const AnchorPose& pose);
    // Where the mouth is in local space for a pose without body movement; props aim at it.
    static QPointF mouthCentre(Anchor anchor);
    // Local x of a point given as a distance towards the front.
    static double frontX(Anchor anchor, double towardsFront);
    static QColor skin(Anchor anchor);
};

} // namespace assetgen
