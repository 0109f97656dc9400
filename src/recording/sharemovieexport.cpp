#include "recording/sharemovieexport.h"

#include "platform/foundation/sharedinstance.h"
#include "recording/animrecordingmovieexport.h"

ShareMovieExport* ShareMovieExport::shared()
{
    if (ShareMovieExport* installed = platform::SharedInstance<ShareMovieExport>::get()) {
        return installed;
    }
    // The shared recording's export, looked up at each call.
    static AnimRecordingMovieExport recording;
    return &recording;
}
