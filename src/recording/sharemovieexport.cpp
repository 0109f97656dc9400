#include "recording/sharemovieexport.h"

#include "platform/foundation/sharedinstance.h"

ShareMovieExport* ShareMovieExport::shared()
{
    return platform::SharedInstance<ShareMovieExport>::get();
}
