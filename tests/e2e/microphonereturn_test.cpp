// The microphone on a real sound server pulled out in the middle of a sentence and plugged in
// again: the server carries the recorder's stream on from the speaker's monitor (silent here),
// and that silence must not end the cut sentence; once the microphone is back, a new sentence is
// heard whole, from its first word.

#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/desktopaudiosession.h"
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/foundation/sharedinstance.h"
#include "support/pulseserver.h"
#include "support/virtualtime.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 22050;

// A quiet room for `room` seconds, then a voice (a 200 Hz tone with its harmonics) of `voice`.
std::vector<std::int16_t> roomThenVoice(double room, double voice)
{
    std::vector<std::int16_t> out;
    std::uint32_t s = 7;
    for (int i = 0; i < int(room * kRate); ++i) {
        s = s * 1664525u + 1013904223u;
        out.push_back(std::int16_t(int((s >> 16) % 401) - 200));
    }
    for (int i = 0; i < int(voice * kRate); ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(2 * M_PI * 200 * k * i / kRate) / k;
        }
        out.push_back(std::int16_t(std::lround(v / 2.72 * 0.3 * 32767)));
    }
    return out;
}

// Writes the samples into the pipe at the pace of speech; stops early once `stop` is set or the
// pipe has no reader any more.
void speak(int fd, const std::vector<std::int16_t>& samples, const std::atomic<bool>& stop)
{
    const std::size_t chunk = kRate / 50;
    for (std::size_t at = 0; at < samples.size() && !stop; at += chunk) {
        const std::size_t n = std::min(chunk, samples.size() - at);
        if (::write(fd, samples.data() + at, n * 2) < 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TEST(MicrophoneReturnOnPulse, TheCutSentenceIsNotEndedByTheMonitorAndTheNextIsHeardWhole)
{
    if (PulseServer::startedInThisProcess()) {
        GTEST_SKIP()
            << "Qt's media back end stays connected to the first private sound server of this process";
    }
    // A pipe whose reader goes away must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("mic.fifo")));
    const QStringList microphone{QStringLiteral("module-pipe-source"),
                                 QStringLiteral("source_name=mic"),
                                 QStringLiteral("file=%1").arg(QString::fromLocal8Bit(fifo)),
                                 QStringLiteral("format=s16le"),
                                 QStringLiteral("rate=22050"),
                                 QStringLiteral("channels=1")};
    PulseServer server;
    const QString why = server.start(
        {QStringLiteral("module-null-sink sink_name=speaker"), microphone.join(QLatin1Char(' '))});
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    auto pactl = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    ASSERT_TRUE(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}));
    // The program's clock stands still but for one look of the session's at the return.
    VirtualTime time;
    platform::ScopedShared<platform::AudioDevices> devices;
    waitForRealDevices([] { return platform::QtAudioInput::deviceAvailable(); }, 3000);
    if (!platform::AudioDevices::configure(QStringLiteral("default"), QStringLiteral("null"))) {
        GTEST_SKIP() << "Qt sees no pipe source on the private sound server";
    }
    platform::DesktopAudioSession session;
    platform::ScopedShared<platform::AudioSession> installed(session);
    std::vector<bool> told;
    session.setInputAvailabilityHandler([&](bool available) { told.push_back(available); });

    int writer = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    SoundProcessing* pipeline = recorder.soundProcessing();

    // A long sentence, pulled out once the recorder hears it.
    std::atomic<bool> stop{false};
    std::thread first([&] { speak(writer, roomThenVoice(0.6, 4.0), stop); });
    const bool heard = waitForRealDevices([&] { return pipeline->speechStarted(); }, 8000);
    EXPECT_TRUE(heard) << "the first sentence never reached the recorder";
    waitForRealDevices([] { return false; }, 300);
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
    EXPECT_TRUE(waitForRealDevices([&] { return !told.empty(); }, 3000)) << "the loss was not told at once";
    EXPECT_EQ(told, std::vector<bool>{false});
    // The recorder is left running on purpose: a second and more of the monitor's silence, which
    // would end the sentence, must not reach it.
    waitForRealDevices([] { return false; }, 1500);
    EXPECT_TRUE(pipeline->speechStarted());
    EXPECT_FALSE(pipeline->speechEnded()) << "what came after the loss ended the cut sentence";
    EXPECT_FALSE(recorder.endHandled());
    stop = true;
    first.join();
    ::close(writer);
    // The loss stops the recorder and drops the cut sentence.
    recorder.StopRecord();

    // Back, found by the session's next look; a sentence said once the room has been heard for a
    // moment, and one said as the recorder starts, whose first word is in the first sound it hears.
    auto comeBackAndSay = [&](double roomBefore) {
        SCOPED_TRACE(roomBefore > 0 ? "said after a moment of the room" : "said at once");
        ASSERT_TRUE(pactl(QStringList{QStringLiteral("load-module")} + microphone));
        waitForRealDevices([] { return platform::QtAudioInput::deviceAvailable(); }, 3000);
        const std::size_t looks = told.size();
        time.scheduler.advance(platform::DesktopAudioSession::kInputCheckInterval * 1.01);
        ASSERT_EQ(told.size(), looks + 1);
        ASSERT_TRUE(told.back());
        writer = ::open(fifo.constData(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
        const double said = 1.5;
        stop = false;
        std::thread second([&] {
            speak(writer, roomThenVoice(roomBefore, said), stop);
            // Then the room again, long enough to end the sentence.
            speak(writer, roomThenVoice(1.0, 0), stop);
        });
        const bool ended = waitForRealDevices([&] { return recorder.endHandled(); }, 8000);
        second.join();
        ::close(writer);
        ASSERT_TRUE(ended) << "the sentence after the return was not heard to its end";
        // All of the voice as it plays, in the first anchor's faster pace.
        std::vector<std::int16_t> played(std::size_t(pipeline->playableCount()));
        played.resize(std::size_t(pipeline->ReadFromBuffer(played.data(), 0, int(played.size()))));
        const double level = 1100.0 * SoundProcessing::kNormalisedPeak / (pipeline->outputPeak() * 32768.0);
        const auto loud = [&](std::int16_t x) { return std::abs(int(x)) > level; };
        const auto first = std::find_if(played.begin(), played.end(), loud);
        const auto last = std::find_if(played.rbegin(), played.rend(), loud);
        ASSERT_NE(first, played.end());
        const double kept = double(played.rend() - last - (first - played.begin())) / kRate;
        EXPECT_GE(kept, 0.95 * said / 1.15) << "the sentence's start went unheard";
        recorder.StopRecord();
    };
    comeBackAndSay(0.6);
    ASSERT_EQ(told, (std::vector<bool>{false, true}));
    // Pulled again, with the recorder off: found gone by the session's next look at the latest.
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
    waitForRealDevices([] { return !platform::QtAudioInput::deviceAvailable(); }, 3000);
    if (told.size() == 2) {
        time.scheduler.advance(platform::DesktopAudioSession::kInputCheckInterval * 1.01);
    }
    ASSERT_EQ(told, (std::vector<bool>{false, true, false}));
    comeBackAndSay(0.0);
    EXPECT_EQ(told, (std::vector<bool>{false, true, false, true}));
}
