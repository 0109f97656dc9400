#pragma once

#include "stageframe.h"

namespace assetgen {

class ActionAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
