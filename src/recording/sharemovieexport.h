#pragma once

#include <QString>

#include <expected>
#include <functional>

// What the share screen asks of the recording's movie export: where the movie goes, whether
// this recording's movie is made already, making it, and clearing the export's files.
class ShareMovieExport
{
  public:
    using Progress = std::function<void(double fraction)>;

    // Why no movie was made, for the person who asked for it.
    struct Failure
    {
        // The disk the movie is made on has no room for one.
        bool noRoom = false;
        // What went wrong, naming the folder it went wrong in.
        QString reason;
    };
    using Made = std::expected<void, Failure>;

    // The room a movie is made in: the pictures, the sound and the movie itself.
    static constexpr qint64 kRoomForAMovie = qint64(20) << 20;

    virtual ~ShareMovieExport() = default;

    [[nodiscard]] virtual QString videoRecordingPath() const = 0;
    [[nodiscard]] virtual bool isVideoProcessed() const = 0;
    // Makes the movie. Called on the conversion thread, returns when done; progress reports
    // (0 to 1) may come on any thread, during the call or shortly after it.
    [[nodiscard]] virtual Made writeFilesForVideoEncoding(const Progress& progress) = 0;
    virtual void deleteFilesForVideoEncoding() = 0;

    // The installed export (platform::SharedInstance<ShareMovieExport>), else the shared
    // recording's.
    [[nodiscard]] static ShareMovieExport* shared();

    // A failed export's failure: out of room when the disk of `movie`'s folder cannot take a
    // movie's room, whatever step gave up first. Blocks on the disk: not on the main thread.
    [[nodiscard]] static Failure failureFor(const QString& movie, const QString& reason);
};
