#pragma once

#include "engine/recordingseam.h"

#include <QString>

#include <vector>

// A recording seam that keeps the number of every frame handed to it, for frame files named
// <folder>_NNNN.jpg as the test fixtures write them.
class TakenFrames : public RecordingSeam
{
  public:
    void addImage(const QString& path, double) override
    {
        frames.push_back(path.section('_', -1).section('.', 0, 0).toInt());
    }
    void addImage(const QString& path, int, QPointF, double, double correction) override
    {
        addImage(path, correction);
    }
    std::vector<int> frames;
};
