/*
 * Adapts the recording's export to the share screen. The callback from the latest
 * writeFilesForVideoEncoding call is stored under m_mutex. The recording gets this object as its
 * delegate and reports progress through updateConvertProgress, which copies the callback under the
 * lock and calls it outside the lock. With no recording given, each call looks up the shared
 * recording again.
 */
#include "recording/animrecordingmovieexport.h"

#include "platform/foundation/log.h"

AnimRecordingMovieExport::AnimRecordingMovieExport(AnimRecording* recording) : m_recording(recording) {}

AnimRecording* AnimRecordingMovieExport::recording() const
{
    return m_recording ? m_recording : AnimRecording::sharedRecording();
}

QString AnimRecordingMovieExport::videoRecordingPath() const
{
    const AnimRecording* r = recording();
    return r ? r->videoRecordingPath() : QString();
}

bool AnimRecordingMovieExport::isVideoProcessed() const
{
    const AnimRecording* r = recording();
    return r && r->isVideoProcessed();
}

ShareMovieExport::Made AnimRecordingMovieExport::writeFilesForVideoEncoding(const Progress& progress)
{
    AnimRecording* r = recording();
    if (!r) {
        return std::unexpected(Failure{false, QStringLiteral("there is no recording")});
    }
    {
        // Stored before the export starts, so the export's reports already reach this caller's
        // callback.
        std::scoped_lock lock(m_mutex);
        m_progress = progress;
    }
    // A failure is logged and turned into a Failure carrying the video path and the recording's
    // message.
    if (auto made = r->writeFilesForVideoEncoding(this); !made) {
        platform::logWarning(QStringLiteral("the movie could not be made: %1").arg(made.errorMessage()));
        return std::unexpected(failureFor(r->videoRecordingPath(), made.errorMessage()));
    }
    return {};
}

void AnimRecordingMovieExport::deleteFilesForVideoEncoding()
{
    if (AnimRecording* r = recording()) {
        r->deleteFilesForVideoEncoding();
    }
}

void AnimRecordingMovieExport::updateConvertProgress(float progress)
{
    Progress report;
    {
        std::scoped_lock lock(m_mutex);
        // Copied so the callback runs without the lock held, while a concurrent swap still leaves
        // a whole callback to call.
        report = m_progress;
    }
    if (report) {
        report(progress);
    }
}
