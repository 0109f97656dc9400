// transcode ARGS...: runs the in-process transcoder with the same arguments the program passes
// after its name, prints the progress and duration reports, and exits with the driver's status.
// "--silent" as the first argument suppresses the reports (for timing runs).

#include "recording/mainffmpeg.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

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

    FfmpegCallback progress;
    FfmpegCallback duration;
    if (!silent) {
        progress = [](int frames) { std::printf("progress %d\n", frames); };
        duration = [](int tenths) { std::printf("duration %d\n", tenths); };
    }
    const auto result = runTranscode(static_cast<int>(args.size()), args.data(), progress, duration);
    std::fflush(stdout);
    if (!result) {
        std::fprintf(stderr, "transcode: %s\n", qPrintable(result.error().message));
        return 1;
    }
    return 0;
}
