#pragma once

#include <QPointF>

// The tracking record of one touch on the stage: where and when it began, whether it has
// moved far enough to count as a move.
class TouchS
{
  public:
    double startTime = 0;
    QPointF startPoint;
    QPointF lastPoint;
    bool removeFlag = false;
    // The platform's touch this record follows (a mouse button or a touch point id).
    int origTouch = 0;
    bool didMove = false;
    bool resetStartPositionOnMove = false;
    double lastFlick = 0;
    QPointF lastDirection;
    int touchType = 0;
};
