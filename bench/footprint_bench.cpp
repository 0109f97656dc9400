// The program's memory through a whole show, in one run of the stage driver on its virtual clock:
// the stage idle after its intro, after a 45 s recording, after that recording's export, and after
// a 15 s 1080p movie of the user's was cut for the TV, with the local stand-in serving the grid
// and the TV's video ads. Each figure is what the process held at that moment (rss_mib) and the
// most it ever held up to it (peak_mib), from the kernel's own counters. Goals: idle at most
// 100 MiB, at most 130 MiB held after the whole show, a peak of at most 220 MiB. Then sixty short
// recordings in one process: what it holds after the 60th is what it held after the 10th.
// Needs the ffmpeg program on the PATH for the user's movie (scripts/setup installs it).

#include "ksx/ksxtestsupport.h"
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
#include <optional>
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

// The local stand-in for the maker's host, serving the grid and the TV's video ads.
class StandIn
{
  public:
    StandIn()
    {
        m_server.start(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"),
                       {"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0"});
        m_server.waitForReadyRead(10000);
        m_words = QString::fromUtf8(m_server.readLine()).split(' ');
    }
    ~StandIn()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    [[nodiscard]] bool started() const { return m_words.size() >= 5; }
    // The driver's options that point the program at it.
    [[nodiscard]] QStringList hostOptions() const
    {
        return {"--api-host", m_words.value(2), "--fallback-host", m_words.value(4).trimmed()};
    }

  private:
    QProcess m_server;
    QStringList m_words;
};

// A silent microphone of `seconds`, so that no alert covers the record button.
bool writeSilence(const QString& path, int seconds)
{
    std::vector<std::int16_t> silence(std::size_t(22050) * std::size_t(seconds), 0);
    return bool(platform::WavFile::write(path, silence.data(), silence.size(), platform::AudioFormat{}));
}

// Runs `script` through the stage driver with its output in `out`; the memory readings of its
// trace, or nothing when the show did not finish.
std::optional<QHash<QString, Reading>> runShow(const QString& dir, const QString& script, const QString& out,
                                               const QStringList& options)
{
    QFile scriptFile(dir + "/footprint.stage");
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script.toUtf8()) < 0) {
        return std::nullopt;
    }
    scriptFile.close();
    QDir(out).removeRecursively();
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedChannels);
    driver.start(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"),
                 QStringList{"--script", scriptFile.fileName(), "--out", out, "--seed", "1"} + options);
    if (!driver.waitForFinished(300000) || driver.exitCode() != 0) {
        return std::nullopt;
    }
    return readMemory(out + "/trace.jsonl");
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
    const QString mic = dir.filePath("silence.wav");
    if (!writeSilence(mic, 120)) {
        state.SkipWithError("cannot write the silent microphone");
        return;
    }
    const StandIn server;
    if (!server.started()) {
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
    for (auto _ : state) {
        const auto readings = runShow(dir.path(), script, dir.filePath("out"),
                                      QStringList{"--audio-in", "wav:" + mic} + server.hostOptions());
        if (!readings) {
            state.SkipWithError("the show did not finish");
            break;
        }
        for (const QString label : {"idle", "recorded", "exported", "user-video"}) {
            if (!readings->contains(label)) {
                state.SkipWithError("a memory reading is missing from the trace");
                break;
            }
            state.counters[(label + "_rss_mib").toStdString()] = readings->value(label).rssMiB;
            state.counters[(label + "_frames_mib").toStdString()] = readings->value(label).framesMiB;
        }
        state.counters["peak_mib"] = readings->value("user-video").peakMiB;
    }
}
BENCHMARK(BM_FootprintThroughAShow)->Iterations(1)->Unit(benchmark::kSecond);

// Sixty short shows recorded one after the other in one process, each stopped after 8 s and its
// share menu closed: what the process holds after the 10th and after the 60th. The stage keeps
// nothing of a show once the next one starts, so the two are the same. No host answers, so that
// no full-screen ad comes between a show and the next, and the TV plays the clips it carries. The
// speaker is the null device: the driver's own recording of what the speaker plays (its
// speaker.wav, up to ten minutes of sound) would otherwise grow with the run.
void BM_FootprintOverManyRecordings(benchmark::State& state)
{
    constexpr int kShows = 60;
    constexpr double kShowSeconds = 13.0; // 8 s recorded, the share menu, the stage resumed
    QTemporaryDir dir;
    const QString mic = dir.filePath("silence.wav");
    if (!writeSilence(mic, int(kShows * kShowSeconds) + 60)) {
        state.SkipWithError("cannot write the silent microphone");
        return;
    }
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort());
    QStringList options{"--audio-in", "wav:" + mic, "--audio-out", "null"};
    for (const char* host : {"--api-host", "--fallback-host", "--social-host", "--video-host"}) {
        options << QLatin1String(host) << nobody;
    }
    QString script;
    double t = 6.0;
    for (int show = 1; show <= kShows; ++show) {
        script += QStringLiteral("%1 tap recordVideoButton\n").arg(t, 0, 'f', 1);
        script += QStringLiteral("%1 tap recordVideoButton\n").arg(t + 8.0, 0, 'f', 1);
        script += QStringLiteral("%1 tap btnClose\n").arg(t + 10.0, 0, 'f', 1);
        script += QStringLiteral("%1 memory after-%2\n").arg(t + 12.0, 0, 'f', 1).arg(show);
        t += kShowSeconds;
    }
    script += QStringLiteral("%1 quit\n").arg(t, 0, 'f', 1);
    for (auto _ : state) {
        const auto readings = runShow(dir.path(), script, dir.filePath("out"), options);
        if (!readings) {
            state.SkipWithError("the shows did not finish");
            break;
        }
        for (const int show : {10, 60}) {
            const QString label = QStringLiteral("after-%1").arg(show);
            if (!readings->contains(label)) {
                state.SkipWithError("a memory reading is missing from the trace");
                break;
            }
            state.counters[QStringLiteral("recordings_%1_rss_mib").arg(show).toStdString()] =
                readings->value(label).rssMiB;
            state.counters[QStringLiteral("recordings_%1_frames_mib").arg(show).toStdString()] =
                readings->value(label).framesMiB;
        }
        state.counters["rss_growth_per_recording_kib"] =
            (readings->value("after-60").rssMiB - readings->value("after-10").rssMiB) * 1024.0 / 50.0;
        state.counters["peak_mib"] = readings->value(QStringLiteral("after-%1").arg(kShows)).peakMiB;
    }
}
BENCHMARK(BM_FootprintOverManyRecordings)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
