#pragma once

#include "stageframe.h"

namespace assetgen {

class ShowAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
