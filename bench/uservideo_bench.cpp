// Cutting the user's video into TV frames: a 15 s 1920 x 1080 H.264 movie at 30 pictures a
// second with AAC sound (what a phone records) cut into 10 pictures a second of 404 x 228 JPEG,
// by the in-process transcoder and by the ffmpeg program given the same arguments, side by side.
// The goal is at most 1.1 times the program's time. BM_WholeCut adds what the cut does after the
// transcoder (nothing to redraw here: the frames already have the TV's size).
// Needs the ffmpeg program on the PATH (scripts/setup installs it); it also makes the movie.

#include "recording/mainffmpeg.h"
#include "stage/uservideocut.h"

#include <QDir>
#include <QSize>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::string movie;
    bool ready = false;

    Fixture()
    {
        av_log_set_level(AV_LOG_QUIET);
        movie = dir.path().toStdString() + "/phone.mp4";
        const std::string make =
            "ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 "
            "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 15 -c:v libx264 "
            "-pix_fmt yuv420p -preset veryfast -c:a aac -shortest '" +
            movie + "'";
        ready = std::system(make.c_str()) == 0 &&
                UserVideoCut::naturalSize(QString::fromStdString(movie)).isValid();
    }

    // A fresh, empty folder for one run's frames.
    std::string freshFolder(const std::string& name) const
    {
        const QString folder = dir.filePath(QString::fromStdString(name));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder.toStdString();
    }

    // The cut's own arguments for this movie on the tablet.
    std::vector<std::string> args(const std::string& folder) const
    {
        std::vector<std::string> out;
        const QString in = QString::fromStdString(movie);
        const auto cut =
            UserVideoCut::transcoderArguments(UserVideoCut::naturalSize(in), QSize(404, 228), false, false,
                                              in, QString::fromStdString(folder + "/image%03d.jpg"));
        for (const QString& a : cut.argv) {
            out.push_back(a.toStdString());
        }
        return out;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_TranscoderInProcess(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the movie could not be made (is the ffmpeg program installed?)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> a = f.args(f.freshFolder("driver"));
        std::vector<const char*> argv;
        for (const std::string& s : a) {
            argv.push_back(s.c_str());
        }
        state.ResumeTiming();
        if (main_ffmpeg(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr) != 0) {
            state.SkipWithError("the transcoder failed");
            return;
        }
    }
}

void BM_FfmpegProgram(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the movie could not be made (is the ffmpeg program installed?)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> a = f.args(f.freshFolder("program"));
        std::string command = "ffmpeg -nostdin -loglevel error";
        for (std::size_t i = 1; i < a.size(); ++i) {
            command += " '" + a[i] + "'";
        }
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
    }
}

void BM_WholeCut(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the movie could not be made (is the ffmpeg program installed?)");
        return;
    }
    const UserVideoCut::Request request{QString::fromStdString(f.movie), QSize(404, 228), false, false,
                                        f.dir.filePath(QStringLiteral("cut"))};
    for (auto _ : state) {
        const auto frames = UserVideoCut::run(request, nullptr, nullptr);
        if (!frames) {
            state.SkipWithError("the cut failed");
            return;
        }
        state.counters["frames"] = double(frames->size());
    }
}

} // namespace

BENCHMARK(BM_TranscoderInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WholeCut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
