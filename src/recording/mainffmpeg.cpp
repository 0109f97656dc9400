/*
 * Runs one in-process transcode at a time. Every runTranscode overload and main_ffmpeg lead into
 * runWith, which takes a process-wide mutex and stores the callbacks and gate in a shared run
 * state. It then parses the command line into options and hands them to a transcode job. The run
 * state is cleared before and after each run, and the library's log level is lowered for the run
 * and restored afterwards.
 */
#include "recording/mainffmpeg.h"

#include "recording/transcodejob.h"
#include "recording/transcodeoptions.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <mutex>

namespace {

// Held for a whole run, so a run started on a second thread waits for the first to end.
std::mutex runLock;
// Set while this thread holds runLock, so a callback that starts another run fails at once instead
// of locking a mutex its thread already holds.
thread_local bool insideRun = false;

// The state of the run in progress; reset before and after every run.
struct RunState
{
    FfmpegCallback progress;
    FfmpegCallback duration;
    FfmpegFileGate gate;
    bool quiet = false;
};
RunState runState;

platform::Result<void> runWith(int argc, const char* const* argv, const FfmpegCallback& progress,
                               const FfmpegCallback& duration, const FfmpegFileGate& gate,
                               MemoryPictureSource* pictures);

class QuietLog
{
  public:
    // Without the quiet flag only errors are told: the library's warnings (a deprecated pixel
    // format of the JPEG decoder, for every picture of a movie) say nothing to the program's user
    // and looked like something had gone wrong.
    explicit QuietLog(bool quiet) : mSaved(av_log_get_level())
    {
        // Quiet silences everything. Otherwise the level is lowered to errors but never raised: a
        // saved level already below errors stays as it is.
        av_log_set_level(quiet ? AV_LOG_QUIET : std::min(mSaved, AV_LOG_ERROR));
    }
    ~QuietLog() { av_log_set_level(mSaved); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

  private:
    int mSaved;
};

} // namespace

void initVars()
{
    runState = RunState{};
}

platform::Result<void> runTranscode(int argc, const char* const* argv, const FfmpegCallback& progress,
                                    const FfmpegCallback& duration)
{
    return runTranscode(argc, argv, progress, duration, {});
}

platform::Result<void> runTranscode(int argc, const char* const* argv, const FfmpegCallback& progress,
                                    const FfmpegCallback& duration, const FfmpegFileGate& gate)
{
    return runWith(argc, argv, progress, duration, gate, nullptr);
}

platform::Result<void> runTranscode(int argc, const char* const* argv, const FfmpegCallback& progress,
                                    const FfmpegCallback& duration, const FfmpegFileGate& gate,
                                    MemoryPictureSource& pictures)
{
    return runWith(argc, argv, progress, duration, gate, &pictures);
}

namespace {

platform::Result<void> runWith(int argc, const char* const* argv, const FfmpegCallback& progress,
                               const FfmpegCallback& duration, const FfmpegFileGate& gate,
                               MemoryPictureSource* pictures)
{
    // Checked before locking, because this thread may already hold runLock.
    if (insideRun) {
        return platform::failure(QStringLiteral("A transcode is already running on this thread."));
    }
    std::scoped_lock lock(runLock);
    insideRun = true;
    initVars();
    runState.progress = progress;
    runState.duration = duration;
    runState.gate = gate;

    platform::Result<void> result = platform::failure(QStringLiteral("No command line given."));
    if (argc >= 1 && argv) {
        auto options = TranscodeOptions::parse(argc, argv);
        if (!options) {
            result = std::unexpected(options.error());
        } else {
            runState.quiet = options->quiet;
            QuietLog quiet(options->quiet);
            TranscodeJob job(*options, runState.progress, runState.duration, runState.gate, pictures);
            result = job.run();
        }
    }
    // Cleared again so that no callback or gate from this run is kept after it returns.
    initVars();
    insideRun = false;
    return result;
}

} // namespace

int main_ffmpeg(int argc, const char* const* argv, const FfmpegCallback& progress,
                const FfmpegCallback& duration)
{
    // Only the status is kept; the failure's reason is dropped.
    return runTranscode(argc, argv, progress, duration) ? 0 : 1;
}
