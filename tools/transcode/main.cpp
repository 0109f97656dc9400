// transcode ARGS...: runs the in-process transcoder with the same arguments the program passes
// after its name, prints the progress and duration reports, and exits with the driver's status.
// "--silent" as the first argument suppresses the reports (for timing runs). When the reader of
// the reports goes away the conversion still finishes, the reports stop, and the program says so
// on standard error and exits with 1.

#include "recording/mainffmpeg.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The first failure to hand a report on (errno), 0 while they all arrived.
int g_reportError = 0;

void report(const char* what, int value)
{
    if (g_reportError != 0) {
        return;
    }
    if (std::printf("%s %d\n", what, value) < 0 || std::fflush(stdout) != 0) {
        g_reportError = errno != 0 ? errno : EIO;
        std::fprintf(stderr,
                     "transcode: the reports cannot be written (%s); the conversion goes on without them\n",
                     std::strerror(g_reportError));
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool silent = false;
    std::vector<const char*> args = {"ffmpeg"};
    for (int i = 1; i < argc; ++i) {
        if (i == 1 && std::strcmp(argv[i], "--silent") == 0) {
            silent = true;
            continue;
        }
        args.push_back(argv[i]);
    }
    av_log_set_level(AV_LOG_ERROR);
    // A reader that leaves must not end the conversion unannounced: the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);

    FfmpegCallback progress;
    FfmpegCallback duration;
    if (!silent) {
        progress = [](int frames) { report("progress", frames); };
        duration = [](int tenths) { report("duration", tenths); };
    }
    const auto result = runTranscode(static_cast<int>(args.size()), args.data(), progress, duration);
    if (!result) {
        std::fprintf(stderr, "transcode: %s\n", qPrintable(result.error().message));
        return 1;
    }
    return g_reportError == 0 ? 0 : 1;
}
