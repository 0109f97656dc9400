#include "actionanimations.h"

namespace assetgen {

FrameFolders ActionAnimations::folders()
{
    return {};
}

} // namespace assetgen
