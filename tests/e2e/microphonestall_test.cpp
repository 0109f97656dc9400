// The microphone on a real sound server: a PulseAudio pipe source hears a voice and then nothing
// at all, as a suspended device or a stalled server gives nothing. The utterance must still end
// and be ready to play, on the wall clock and the program's own scheduler.

#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "support/pulseserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 22050;

// Half a second of a quiet room, then a second of a voice (a 200 Hz tone with its harmonics).
std::vector<std::int16_t> roomThenVoice()
{
    std::vector<std::int16_t> out;
    std::uint32_t s = 1;
    for (int i = 0; i < kRate / 2; ++i) {
        s = s * 1664525u + 1013904223u;
        out.push_back(std::int16_t(int((s >> 16) % 401) - 200));
    }
    for (int i = 0; i < kRate; ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(2 * M_PI * 200 * k * i / kRate) / k;
        }
        out.push_back(std::int16_t(std::lround(v / 2.72 * 0.3 * 32767)));
    }
    return out;
}

} // namespace

TEST(MicrophoneThatStops, UtteranceEndsWhenThePipeSourceStopsDelivering)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The source makes the pipe itself.
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("mic.fifo")));
    PulseServer server;
    const QString why = server.start(
        {QStringLiteral("module-null-sink sink_name=speaker"),
         QStringLiteral("module-pipe-source source_name=mic file=%1 format=s16le rate=22050 channels=1")
             .arg(QString::fromLocal8Bit(fifo))});
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    platform::ScopedShared<platform::Scheduler> scheduler(std::make_unique<platform::QtScheduler>());
    platform::ScopedShared<platform::AudioDevices> devices;
    waitForRealDevices([] { return platform::QtAudioInput::deviceAvailable(); }, 3000);
    const auto configured = platform::AudioDevices::configure(QStringLiteral("mic"), QStringLiteral("null"));
    if (!configured) {
        GTEST_SKIP() << "Qt sees no pipe source on the private sound server: "
                     << configured.errorMessage().toStdString();
    }
    // The source reads the pipe already, so opening it to write does not wait.
    const int writer = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(writer, 0);

    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    // Spoken at the pace of speech, then the writer stays but says nothing more.
    std::atomic<bool> spoken{false};
    std::thread speaker([&] {
        const auto samples = roomThenVoice();
        const std::size_t chunk = kRate / 50;
        for (std::size_t at = 0; at < samples.size(); at += chunk) {
            const std::size_t n = std::min(chunk, samples.size() - at);
            if (::write(writer, samples.data() + at, n * 2) < 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        spoken = true;
    });
    const bool heard = waitForRealDevices([&] { return recorder.soundProcessing()->speechStarted(); }, 8000);
    const bool finished = waitForRealDevices([&] { return spoken.load(); }, 8000);
    speaker.join();
    ASSERT_TRUE(finished);
    ASSERT_TRUE(heard) << "the voice never reached the recorder";
    // The source now hands over nothing; within a moment the quiet counts as silence.
    const bool ended = waitForRealDevices([&] { return recorder.endHandled(); }, 4000);
    EXPECT_TRUE(ended) << "the utterance stayed open while the microphone gave nothing";
    EXPECT_TRUE(recorder.soundProcessing()->speechEnded());
    EXPECT_GT(recorder.soundProcessing()->playableCount(), kRate / 2);
    EXPECT_GT(recorder.gapBuffersFed(), 0);
    recorder.StopRecord();
    ::close(writer);
}
