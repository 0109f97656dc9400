#pragma once

#include "stageframe.h"

namespace assetgen {

// The reactions after an utterance (frame 0000 of each is the rest picture, which the program
// drops), the pokes and the four rotations.
class ReactionAnimations
{
  public:
    static FrameFolders folders();
};

} // namespace assetgen
