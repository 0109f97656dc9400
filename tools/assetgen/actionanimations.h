#pragma once

#include "stageframe.h"

namespace assetgen {

// The anchors' button actions: Dorv's glove and toy gun (hit and miss share frames 0-9), Quib's
// horn, straw and water pistol.
class ActionAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
