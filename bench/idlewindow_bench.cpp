// The idle stage in a window session: the real program on the offscreen platform, its window
// up, left alone with its idle loop for 10 s of real time, with and without the grid button
// (the local stand-in serving the grid). The figure is the program's CPU time over that time,
// from its own usage counters, as a share of one core: cpu_percent. Goal: at most 2 %.
// max_rss_mib is the most memory the program held up to the end of the measured time.

#include "platform/audio/audiodevice.h"
#include "platform/audio/wavfile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <vector>

#include <unistd.h>

namespace {

// The intro's 50 frames play at 10 a second once the stage is up, about a second after the
// start; the idle loop begins when they end.
constexpr double kWarmUp = 8.0;
constexpr double kMeasured = 10.0; // seconds of the idle loop

// User plus system time of a process so far, in seconds (/proc/PID/stat, fields 14 and 15).
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields after it are plain.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The most memory the process has held so far, in MiB (/proc/PID/status, VmHWM).
double maxRssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

void sleepFor(double seconds)
{
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
}

void BM_IdleStageInAWindow(benchmark::State& state)
{
    const bool withGrid = state.range(0) != 0;
    QTemporaryDir dir;
    // A silent microphone, so that no alert covers the stage.
    const QString mic = dir.path() + "/silence.wav";
    std::vector<std::int16_t> silence(22050 * 60, 0);
    if (!platform::WavFile::write(mic, silence.data(), silence.size(), platform::AudioFormat{})) {
        state.SkipWithError("cannot write the silent microphone");
        return;
    }
    QProcess server;
    QStringList hosts{"--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:1"};
    if (withGrid) {
        server.start(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"),
                     {"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0"});
        server.waitForReadyRead(10000);
        const QStringList words = QString::fromUtf8(server.readLine()).split(' ');
        if (words.size() < 5) {
            state.SkipWithError("the stand-in server did not start");
            return;
        }
        hosts = QStringList{"--api-host", words[2], "--fallback-host", words[4].trimmed()};
    }
    for (auto _ : state) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VELLUMCAST_BIN_DIR "/vellumcast"),
                      QStringList{"--home", dir.path() + "/home", "--audio-in", "wav:" + mic, "--audio-out", "null",
                                  "--seed", "1"} +
                          hosts);
        if (!program.waitForStarted()) {
            state.SkipWithError("the program did not start");
            return;
        }
        sleepFor(kWarmUp);
        const double before = cpuSeconds(program.processId());
        const auto start = std::chrono::steady_clock::now();
        sleepFor(kMeasured);
        const double after = cpuSeconds(program.processId());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rss = maxRssMiB(program.processId());
        ::kill(pid_t(program.processId()), SIGTERM);
        program.waitForFinished(20000);
        if (before < 0 || after < 0) {
            state.SkipWithError("the program ended early");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * (after - before) / wall;
        state.counters["max_rss_mib"] = rss;
    }
    server.terminate();
    server.waitForFinished();
}
BENCHMARK(BM_IdleStageInAWindow)
    ->ArgName("grid")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
