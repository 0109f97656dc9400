// The program's memory through a whole show, in one run of the stage driver on its virtual clock:
// the stage idle after its intro, after a 45 s recording, after that recording's export, and after
// a 15 s 1080p movie of the user's was cut for the TV, with the local stand-in serving the grid
// and the TV's video ads. Each figure is what the process held at that moment (rss_mib) and the
// most it ever held up to it (peak_mib), from the kernel's own counters. Goals: idle at most
// 100 MiB, at most 130 MiB held after the whole show, a peak of at most 220 MiB.
// Needs the ffmpeg program on the PATH for the user's movie (scripts/setup installs it).

#include "platform/audio/audiodevice.h"
#include "platform/audio/wavfile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Every "memory" event of a driver's trace: label, resident and peak KiB.
struct Reading
{
    double rssMiB = -1;
    double peakMiB = -1;
    double framesMiB = -1; // what the frame store held of it
};

QHash<QString, Reading> readMemory(const QString& tracePath)
{
    QHash<QString, Reading> readings;
    QFile trace(tracePath);
    if (!trace.open(QIODevice::ReadOnly)) {
        return readings;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^(\\S+) rss_kib=(\\d+) peak_kib=(\\d+) frames_kib=(\\d+)"));
    for (const QByteArray& line : trace.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value("event").toString() != "memory") {
            continue;
        }
        const auto match = pattern.match(event.value("name").toString());
        if (match.hasMatch()) {
            readings.insert(match.captured(1), Reading{match.captured(2).toDouble() / 1024.0,
                                                       match.captured(3).toDouble() / 1024.0,
                                                       match.captured(4).toDouble() / 1024.0});
        }
    }
    return readings;
}

void BM_FootprintThroughAShow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("user.mp4");
    const QString make =
        QStringLiteral("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30 "
                       "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 15 -c:v libx264 "
                       "-pix_fmt yuv420p -preset veryfast -c:a aac -shortest '%1'")
            .arg(movie);
    if (std::system(make.toLocal8Bit().constData()) != 0) {
        state.SkipWithError("the user's movie could not be made (is the ffmpeg program installed?)");
        return;
    }
    // A silent microphone, so that no alert covers the record button.
    const QString mic = dir.filePath("silence.wav");
    std::vector<std::int16_t> silence(22050 * 120, 0);
    if (!platform::WavFile::write(mic, silence.data(), silence.size(), platform::AudioFormat{})) {
        state.SkipWithError("cannot write the silent microphone");
        return;
    }
    QProcess server;
    server.start(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"),
                 {"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0"});
    server.waitForReadyRead(10000);
    const QStringList words = QString::fromUtf8(server.readLine()).split(' ');
    if (words.size() < 5) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    const QString script = QStringLiteral("20 memory idle\n"
                                          "21 tap recordVideoButton\n"
                                          "70 memory recorded\n"
                                          "71 export-movie mp4\n"
                                          "75 memory exported\n"
                                          "76 tap btnClose\n" // the share menu hides the stage's buttons
                                          "77 press btnOpenGallery\n"
                                          "78 pick-file %1\n"
                                          "110 memory user-video\n"
                                          "111 quit\n")
                               .arg(movie);
    QFile scriptFile(dir.filePath("footprint.stage"));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0) {
        state.SkipWithError("cannot write the script");
        return;
    }
    scriptFile.close();
    for (auto _ : state) {
        const QString out = dir.filePath("out");
        QDir(out).removeRecursively();
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedChannels);
        driver.start(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"),
                     {"--script", scriptFile.fileName(), "--out", out, "--seed", "1", "--audio-in",
                      "wav:" + mic, "--api-host", words[2], "--fallback-host", words[4].trimmed()});
        if (!driver.waitForFinished(300000) || driver.exitCode() != 0) {
            state.SkipWithError("the show did not finish");
            break;
        }
        const auto readings = readMemory(out + "/trace.jsonl");
        for (const QString label : {"idle", "recorded", "exported", "user-video"}) {
            if (!readings.contains(label)) {
                state.SkipWithError("a memory reading is missing from the trace");
                break;
            }
            state.counters[(label + "_rss_mib").toStdString()] = readings[label].rssMiB;
            state.counters[(label + "_frames_mib").toStdString()] = readings[label].framesMiB;
        }
        state.counters["peak_mib"] = readings.value("user-video").peakMiB;
    }
    server.terminate();
    server.waitForFinished();
}
BENCHMARK(BM_FootprintThroughAShow)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
