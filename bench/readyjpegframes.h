#pragma once

// The ffmpeg program's side of the export benchmarks: 450 ready JPEG pictures of 1024 x 768 and
// 45 s of AAC, encoded by the program into an MPEG-4 movie of 640 x 480 at 10 per second, as the
// export's own transcode does. Needs the ffmpeg program on the PATH (scripts/setup installs it).

#include "engine/convertaudioutils.h"
#include "platform/audio/wavfile.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct ReadyJpegFrames
{
    QTemporaryDir dir;
    std::string audio;
    std::string frames;
    bool ready = false;

    ReadyJpegFrames()
    {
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

    // The export's command line, without the encoder's name.
    [[nodiscard]] std::vector<std::string> args(const std::string& out) const
    {
        return {"ffmpeg", "-i",      audio,  "-f", "image2", "-r", "10",      "-i", frames, "-r",
                "10",     "-acodec", "copy", "-b", "800000", "-s", "640x480", "-y", out};
    }

    // Runs the ffmpeg program on the pictures for each iteration; the seconds of the last run.
    double timeProgram(benchmark::State& state) const
    {
        if (!ready) {
            state.SkipWithError("the pictures could not be made");
            return 0;
        }
        std::string command = "ffmpeg -nostdin -loglevel error";
        std::vector<std::string> a = args(dir.path().toStdString() + "/program.mp4");
        a.insert(a.end() - 2, {"-vcodec", "mpeg4"});
        for (std::size_t i = 1; i < a.size(); ++i) {
            command += " '" + a[i] + "'";
        }
        double seconds = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("the ffmpeg program failed or is missing");
                return 0;
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return seconds;
    }
};
