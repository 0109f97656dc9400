#include "recording/mainffmpeg.h"

#include "recording/transcodejob.h"
#include "recording/transcodeoptions.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace {

std::mutex runLock;
thread_local bool insideRun = false;

// The state of the run in progress; reset before and after every run.
struct RunState
{
    FfmpegCallback progress;
    FfmpegCallback duration;
    bool quiet = false;
};
RunState runState;

class QuietLog
{
  public:
    explicit QuietLog(bool quiet) : mQuiet(quiet), mSaved(av_log_get_level())
    {
        if (mQuiet) {
            av_log_set_level(AV_LOG_QUIET);
        }
    }
    ~QuietLog()
    {
        if (mQuiet) {
            av_log_set_level(mSaved);
        }
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

  private:
    bool mQuiet;
    int mSaved;
};

} // namespace

void initVars()
{
    runState = RunState{};
}

int main_ffmpeg(int argc, const char* const* argv, const FfmpegCallback& progress,
                const FfmpegCallback& duration, std::string* message)
{
    if (insideRun) {
        if (message) {
            *message = "A transcode is already running on this thread.";
        }
        return 1;
    }
    std::scoped_lock lock(runLock);
    insideRun = true;
    initVars();
    runState.progress = progress;
    runState.duration = duration;

    std::string error;
    int status = 1;
    if (argc < 1 || !argv) {
        error = "No command line given.";
    } else if (auto options = TranscodeOptions::parse(argc, argv, error)) {
        runState.quiet = options->quiet;
        QuietLog quiet(options->quiet);
        TranscodeJob job(*options, runState.progress, runState.duration);
        status = job.run(error);
    }
    if (message) {
        *message = status == 0 ? std::string() : error;
    }
    initVars();
    insideRun = false;
    return status;
}
