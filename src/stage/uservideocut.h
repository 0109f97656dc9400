#pragma once

#include "platform/foundation/result.h"
#include "platform/ui/device.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// The cut of the user's own video into the TV's frames: 10 JPEG pictures a second of at most
// 15 s, of the TV picture's size, named "image%03d.jpg". A cut is made into a folder of its own
// and only replaces the frames the TV shows once it has produced at least one frame, so a file
// that is not a video never costs the user the video they had.
class UserVideoCut
{
  public:
    using Callback = std::function<void(int)>;

    struct Request
    {
        QString input;
        QSize frameSize;
        bool fromCamera = false;
        // The picture must be turned by 180 degrees.
        bool rotate = false;
        // Where the frames go; emptied first.
        QString folder;
    };

    struct Arguments
    {
        QStringList argv;
        // The transcoder does the turn: the caller forgets that the video must be turned.
        bool turned = false;
    };

    // The TV picture size on the device.
    [[nodiscard]] static QSize frameSize(platform::DeviceKind kind);
    [[nodiscard]] static QSize frameSize() { return frameSize(platform::Device::kind()); }
    // The size of the movie's picture as stored, (0, 0) when the file has none that can be read.
    [[nodiscard]] static QSize naturalSize(const QString& path);
    // The transcoder's command line for a movie of `natural` size cut into `tv`-size frames.
    [[nodiscard]] static Arguments transcoderArguments(QSize natural, QSize tv, bool fromCamera, bool rotate,
                                                       const QString& input, const QString& output);

    // The user's frames: "movie" in the per-user Caches folder.
    [[nodiscard]] static QString userPickedVideoPath();
    // Where a cut in progress writes, beside it.
    [[nodiscard]] static QString cutFolderPath();
    // The frame files of a folder in ascending name order.
    [[nodiscard]] static QStringList frameFiles(const QString& folder);

    // The whole cut on the calling thread: the transcoder, then (for a library video) every
    // frame brought to the TV picture size on black. `frameCount` gets the number of frames the
    // transcoder will write; `progress` each frame written, then N + 1 + k for the k-th of N
    // frames brought to size. The frames written, or why there are none.
    [[nodiscard]] static platform::Result<QStringList> run(const Request& request, const Callback& progress,
                                                           const Callback& frameCount);
    // Main thread (checked where checks are on): replaces the frames in `workFolder` by those of
    // the finished cut in `cutFolder`. The new frame paths; on failure `workFolder` is left as it
    // was.
    [[nodiscard]] static platform::Result<QStringList> swapIn(const QString& cutFolder,
                                                              const QString& workFolder);
    // A library frame brought to `size`: scaled into it keeping its shape, centred on black.
    [[nodiscard]] static bool fitOnBlack(const QString& path, QSize size);
};
