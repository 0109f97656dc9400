/*
 * Plays a short tone and records from a private sound server's null sink and source through the Qt
 * audio classes. It first starts its own server; it skips when that fails, when Qt never sees the
 * server's devices, or when an earlier run in this process already used such a server. Playback
 * checks the listener's callbacks for two queued buffers, then recording checks how many buffers
 * arrive and their size, and that none arrive after stop.
 */
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/audio/qt/qtaudiooutput.h"
#include "support/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace platform;

namespace {

// Records the output's callbacks: done counts finished buffers, and the two flags are set once and
// never cleared.
class Listener : public AudioOutputListener
{
  public:
    void bufferDone(int) override { ++done; }
    void runningChanged(bool running) override { (running ? started : stopped) = true; }
    int done = 0;
    bool started = false;
    bool stopped = false;
};

// Qt's media back end connects to a sound server once per process and stays with it, so a
// second private server in the same process is never seen.
bool privateServerUsedBefore = false;

} // namespace

TEST(AudioQtSmoke, DevicesOpenPlayAndRecordOnANullSink)
{
    if (privateServerUsedBefore) {
        GTEST_SKIP() << "Qt's media back end stays connected to the first private sound server of this "
                        "process; run the smoke test once per process";
    }
    PulseServer server;
    const QString why = server.start({QStringLiteral("module-null-sink sink_name=smoke"),
                                      QStringLiteral("module-null-source source_name=smokemic")});
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    // Set only after the server has started, so a failed start leaves a later run in this process
    // free to try again.
    privateServerUsedBefore = true;
    // Qt learns the server's devices once it has connected to it.
    waitForRealDevices([] { return QtAudioOutput::deviceAvailable() && QtAudioInput::deviceAvailable(); },
                       3000);
    if (!QtAudioOutput::deviceAvailable() || !QtAudioInput::deviceAvailable()) {
        GTEST_SKIP()
            << "Qt sees no devices on the private server (its media back end was set up before it ran)";
    }

    QtAudioOutput output;
    Listener listener;
    ASSERT_TRUE(output.open(AudioFormat{}, &listener));
    // A 4410-sample sawtooth: i % 50 runs 0..49, so each sample is 0..19600 minus 10000, from
    // -10000 to 9600, well inside int16.
    std::vector<std::int16_t> tone(4410);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = std::int16_t((i % 50) * 400 - 10000);
    }
    ASSERT_TRUE(output.enqueue(0, tone.data(), tone.size()));
    ASSERT_TRUE(output.enqueue(1, tone.data(), tone.size()));
    ASSERT_TRUE(output.start());
    output.stop(false);
    EXPECT_TRUE(waitForRealDevices([&] { return listener.stopped; }, 5000));
    EXPECT_TRUE(listener.started);
    // Two means both queued buffers were reported finished even though stop(false) came right
    // after start.
    EXPECT_EQ(listener.done, 2);
    output.close();

    QtAudioInput input;
    std::atomic<int> buffers{0};
    std::atomic<bool> wrongSize{false};
    ASSERT_TRUE(input.open(AudioFormat{}, 2206, [&](const std::int16_t*, std::size_t n) {
        // Sticky: once any buffer's size differs from the 2206 asked for, the flag stays true.
        wrongSize = wrongSize || n != 2206;
        ++buffers;
    }));
    ASSERT_TRUE(input.start());
    EXPECT_TRUE(waitForRealDevices([&] { return buffers >= 3; }, 5000));
    input.stop();
    // A snapshot, then 200 ms of quiet, shows that no callback runs after stop returns.
    const int after = buffers;
    QThread::msleep(200);
    EXPECT_EQ(buffers, after);
    EXPECT_FALSE(wrongSize);
    input.close();
}
