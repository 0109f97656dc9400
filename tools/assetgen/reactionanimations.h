#pragma once

#include "stageframe.h"

namespace assetgen {

class ReactionAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
