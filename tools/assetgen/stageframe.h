#pragma once

#include "anchorpose.h"
#include "stagelayout.h"

#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace assetgen {

// Extra drawing on a frame, in stage points (the painter is already scaled to the device).
using StagePaint = std::function<void(QPainter&, const StageLayout&)>;

// One stage picture: both anchors' poses and whatever the animation adds around them.
struct StageFrame
{
    AnchorPose quib;
    AnchorPose dorv;
    StagePaint underlay; // on the backdrop, behind the anchors
    StagePaint overlay;  // in front of everything, the desk included
    StagePaint card;     // a whole-screen picture in place of the stage
};

// A frame folder: its name and a function that describes frame i of n.
struct FrameFolder
{
    QString name;
    int frames = 0;
    std::function<StageFrame(int)> frame;
};

using FrameFolders = std::vector<FrameFolder>;

} // namespace assetgen
