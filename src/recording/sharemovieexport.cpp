#include "recording/sharemovieexport.h"

#include "platform/foundation/sharedinstance.h"
#include "recording/animrecordingmovieexport.h"

ShareMovieExport* ShareMovieExport::shared()
{
    // By default the shared recording's export, looked up at each call.
    return &platform::SharedInstance<ShareMovieExport>::orDefault<AnimRecordingMovieExport>();
}
