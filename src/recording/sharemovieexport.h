#pragma once

#include <QString>

#include <functional>

// What the share screen asks of the recording's movie export: where the movie goes, whether
// this recording's movie is made already, making it, and clearing the export's files.
class ShareMovieExport
{
  public:
    using Progress = std::function<void(double fraction)>;

    virtual ~ShareMovieExport() = default;

    [[nodiscard]] virtual QString videoRecordingPath() const = 0;
    [[nodiscard]] virtual bool isVideoProcessed() const = 0;
    // Makes the movie. Called on the conversion thread, returns when done; progress reports
    // (0 to 1) may come on any thread, during the call or shortly after it.
    virtual void writeFilesForVideoEncoding(const Progress& progress) = 0;
    virtual void deleteFilesForVideoEncoding() = 0;

    // The installed export (platform::SharedInstance<ShareMovieExport>), else the shared
    // recording's.
    [[nodiscard]] static ShareMovieExport* shared();
};
