#pragma once

#include "recording/animrecording.h"
#include "recording/sharemovieexport.h"

#include <mutex>

// The share screen's export over the shared recording: the recording's progress reports go to
// whichever screen asked for the movie last.
class AnimRecordingMovieExport : public ShareMovieExport, public AnimRecordingDelegate
{
  public:
    // The recording to export; null means the shared recording at each call.
    explicit AnimRecordingMovieExport(AnimRecording* recording = nullptr);

    [[nodiscard]] QString videoRecordingPath() const override;
    [[nodiscard]] bool isVideoProcessed() const override;
    [[nodiscard]] Made writeFilesForVideoEncoding(const Progress& progress) override;
    void deleteFilesForVideoEncoding() override;

    void updateConvertProgress(float progress) override;

  private:
    [[nodiscard]] AnimRecording* recording() const;

    AnimRecording* m_recording;
    std::mutex m_mutex;
    Progress m_progress;
};
