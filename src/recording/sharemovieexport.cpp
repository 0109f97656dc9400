#include "recording/sharemovieexport.h"

#include "platform/foundation/sharedinstance.h"
#include "platform/media/roomreservation.h"
#include "recording/animrecordingmovieexport.h"

#include <QFileInfo>

ShareMovieExport* ShareMovieExport::shared()
{
    // By default the shared recording's export, looked up at each call.
    return &platform::SharedInstance<ShareMovieExport>::orDefault<AnimRecordingMovieExport>();
}

ShareMovieExport::Failure ShareMovieExport::failureFor(const QString& movie, const QString& reason)
{
    // A full disk shows at whichever of the export's many writes comes first, and some of them
    // (the transcoder's, the sound file's) lose the system's error on the way: the disk is asked
    // again, for the room a whole movie takes.
    return {platform::RoomReservation::lacksRoomFor(QFileInfo(movie).path(), kRoomForAMovie), reason};
}
