#pragma once

#include "stageframe.h"

namespace assetgen {

// The shows around the anchors: the fight, the technical-difficulties card, TV snow and the intro.
class ShowAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
