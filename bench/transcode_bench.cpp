// The transcoder driver against the ffmpeg program, side by side in one run, with the movie
// export's arguments: 450 JPEG pictures of 1024 x 768 at 10 per second and 45 s of AAC into an
// MPEG-4 movie of 640 x 480. The program gets "-vcodec mpeg4" so that both make the same movie.

#include "readyjpegframes.h"
#include "recording/mainffmpeg.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <string>
#include <vector>

namespace {

ReadyJpegFrames& fixture()
{
    av_log_set_level(AV_LOG_QUIET);
    static ReadyJpegFrames f;
    return f;
}

void BM_DriverInProcess(benchmark::State& state)
{
    ReadyJpegFrames& f = fixture();
    if (!f.ready) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    const std::vector<std::string> a = f.args(f.dir.path().toStdString() + "/driver.mp4");
    std::vector<const char*> argv;
    for (const std::string& s : a) {
        argv.push_back(s.c_str());
    }
    for (auto _ : state) {
        if (main_ffmpeg(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr) != 0) {
            state.SkipWithError("the driver failed");
            return;
        }
    }
}

void BM_FfmpegProgram(benchmark::State& state)
{
    fixture().timeProgram(state);
}

} // namespace

BENCHMARK(BM_DriverInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
