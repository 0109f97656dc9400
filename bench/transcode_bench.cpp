// The transcoder driver against the ffmpeg program, side by side in one run, with the movie
// export's arguments: 450 JPEG pictures of 1024 x 768 at 10 per second and 45 s of AAC into an
// MPEG-4 movie of 640 x 480. The program gets "-vcodec mpeg4" so that both make the same movie.
// Needs the ffmpeg program on the PATH (scripts/setup installs it).

#include "engine/convertaudioutils.h"
#include "platform/audio/wavfile.h"
#include "recording/mainffmpeg.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::string audio;
    std::string frames;
    bool ready = false;

    Fixture()
    {
        av_log_set_level(AV_LOG_QUIET);
        const std::string root = dir.path().toStdString();
        const std::string wav = root + "/AR_Audio.wav";
        std::vector<std::int16_t> samples(45 * 22050);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>((i % 100) * 200 - 10000);
        }
        if (!platform::WavFile::write(QString::fromStdString(wav), samples.data(), samples.size(),
                                      platform::AudioFormat{})) {
            return;
        }
        audio = root + "/AR_Audio.m4a";
        if (!ConvertAudioUtils::ConvertToAAC(wav, audio)) {
            return;
        }
        for (int i = 0; i < 450; ++i) {
            QImage image(1024, 768, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 3) % 360, 120, 200));
            QPainter painter(&image);
            painter.fillRect(QRect((i * 7) % 900, 200, 120, 300), Qt::white);
            painter.drawEllipse(QPoint(512, 384), 200 + i % 50, 150);
            painter.end();
            image.save(QString::asprintf("%s/AR_%04d.jpg", root.c_str(), i), "JPG", 70);
        }
        frames = root + "/AR_%04d.jpg";
        ready = true;
    }

    std::vector<std::string> args(const std::string& out) const
    {
        return {"ffmpeg", "-i",      audio,  "-f", "image2", "-r", "10",      "-i", frames, "-r",
                "10",     "-acodec", "copy", "-b", "800000", "-s", "640x480", "-y", out};
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_DriverInProcess(benchmark::State& state)
{
    Fixture& f = fixture();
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
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("fixture could not be made");
        return;
    }
    std::string command = "ffmpeg -nostdin -loglevel error";
    std::vector<std::string> a = f.args(f.dir.path().toStdString() + "/program.mp4");
    a.insert(a.end() - 2, {"-vcodec", "mpeg4"});
    for (std::size_t i = 1; i < a.size(); ++i) {
        command += " '" + a[i] + "'";
    }
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the ffmpeg program failed or is missing");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_DriverInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
