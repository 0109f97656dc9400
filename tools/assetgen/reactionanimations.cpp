#include "reactionanimations.h"

namespace assetgen {

FrameFolders ReactionAnimations::folders()
{
    return {};
}

} // namespace assetgen
