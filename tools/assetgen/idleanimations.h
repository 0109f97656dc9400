#pragma once

#include "stageframe.h"

namespace assetgen {

class IdleAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
