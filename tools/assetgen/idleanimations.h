#pragma once

#include "stageframe.h"

namespace assetgen {

// The blinks and idle turns, the listening and talking frames (talk frame 0 is the stage's rest
// picture, both anchors still and their mouths closed).
class IdleAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
