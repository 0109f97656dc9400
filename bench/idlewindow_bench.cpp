// The idle stage in a window session: the real program with its window up at 1280 x 960, the
// size it opens at on a common desktop screen, left alone with its idle loop for 10 s of real
// time, with and without the grid button (the local stand-in serving the grid), on the
// offscreen platform and, where Xvfb is installed, in an X window. The figure is the
// program's CPU time over that time, from its own usage counters, as a share of one core:
// cpu_percent. Goal: at most 2 %. max_rss_mib is the most memory the program held up to the
// end of the measured time.

#include "platform/audio/audiodevice.h"
#include "platform/audio/wavfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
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

// A screen on which the program's window opens at 1280 x 960: it sizes itself to the screen,
// leaving room for a window frame (16 x 48).
constexpr int kScreenWidth = 1296;
constexpr int kScreenHeight = 1008;

// The offscreen platform with a screen of that size.
QString offscreenPlatform(const QTemporaryDir& dir)
{
    const QString config = dir.filePath("screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(QStringLiteral(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .toUtf8());
    return QStringLiteral("offscreen:configfile=") + config;
}

// An X server of its own, of that size, on the first free display; stopped with the object.
class XServer
{
  public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            return;
        }
        for (int number = 90; number < 140; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                continue;
            }
            m_server.start(xvfb, {QStringLiteral(":%1").arg(number), "-screen", "0",
                                  QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                                  "-nolisten", "tcp"});
            m_server.waitForStarted();
            for (int waited = 0; waited < 100 && m_server.state() == QProcess::Running; ++waited) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                    m_display = QStringLiteral(":%1").arg(number);
                    return;
                }
                sleepFor(0.05);
            }
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    ~XServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Empty when none could start.
    [[nodiscard]] QString display() const { return m_display; }

  private:
    QProcess m_server;
    QString m_display;
};

void BM_IdleStageInAWindow(benchmark::State& state)
{
    const bool withGrid = state.range(0) != 0;
    const bool inX = state.range(1) != 0;
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<XServer> x;
    if (inX) {
        x.emplace();
        if (x->display().isEmpty()) {
            state.SkipWithError("no X server (Xvfb) to open the window in");
            return;
        }
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", x->display());
    } else {
        environment.insert("QT_QPA_PLATFORM", offscreenPlatform(dir));
    }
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
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VELLUMCAST_BIN_DIR "/vellumcast"),
                      QStringList{"--home", dir.path() + "/home", "--audio-in", "wav:" + mic, "--audio-out",
                                  "null", "--seed", "1"} +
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
    ->ArgNames({"grid", "x11"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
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
