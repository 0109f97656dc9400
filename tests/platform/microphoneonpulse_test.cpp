// A microphone on a real sound server that goes away and comes back, chosen as the server's
// default or by its name: the desktop session tells the loss and the return once each, the
// microphone that was open stops without waiting, and the one that returned opens and hears.
// The server carries an open stream on from the source it has left (here the speaker's monitor,
// with a tone on it): nothing of that is handed over, and the loss is told as soon as the open
// microphone sees it, before the session's own next look.

#include "platform/audio/audiodevices.h"
#include "platform/audio/desktopaudiosession.h"
#include "platform/audio/qt/qtaudioinput.h"
#include "platform/foundation/qtscheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "support/pulseserver.h"
#include "support/virtualtime.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

bool pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

const QStringList kMicrophone{QStringLiteral("module-null-source"), QStringLiteral("source_name=mic"),
                              QStringLiteral("description=Mic")};

// Buffers the microphone hands over within a while, or -1 when it does not start.
int buffersHeard(QtAudioInput& input, int atLeast)
{
    std::atomic<int> buffers{0};
    if (!input.open(AudioFormat{}, 2206, [&](const std::int16_t*, std::size_t) { ++buffers; }) ||
        !input.start()) {
        return -1;
    }
    waitForRealDevices([&] { return buffers >= atLeast; }, 5000);
    input.close();
    return buffers;
}

class MicrophoneOnPulse : public ::testing::TestWithParam<const char*>
{
};

} // namespace

TEST_P(MicrophoneOnPulse, ALossIsToldOnceAndTheReturnedMicrophoneHeard)
{
    if (PulseServer::startedInThisProcess()) {
        GTEST_SKIP() << "Qt's media back end stays connected to the first private sound server of this "
                        "process; run this test in a process of its own";
    }
    PulseServer server;
    const QString why = server.start(
        {QStringLiteral("module-null-sink sink_name=speaker"), kMicrophone.join(QLatin1Char(' '))});
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    ScopedShared<Scheduler> scheduler(std::make_unique<QtScheduler>());
    ScopedShared<AudioDevices> devices;
    waitForRealDevices([] { return QtAudioInput::deviceAvailable(); }, 3000);
    if (!AudioDevices::configure(QString::fromLatin1(GetParam()), QStringLiteral("null"))) {
        GTEST_SKIP() << "Qt sees no microphone on the private sound server";
    }
    DesktopAudioSession session;
    std::vector<bool> told;
    session.setInputAvailabilityHandler([&](bool available) { told.push_back(available); });
    ASSERT_TRUE(session.hasInput());

    QtAudioInput input;
    std::atomic<int> buffers{0};
    ASSERT_TRUE(input.open(AudioFormat{}, 2206, [&](const std::int16_t*, std::size_t) { ++buffers; }));
    ASSERT_TRUE(input.start());
    ASSERT_TRUE(waitForRealDevices([&] { return buffers >= 2; }, 5000));

    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-source")}));
    const int within = int(DesktopAudioSession::kInputCheckInterval * 1000) + 2000;
    EXPECT_TRUE(waitForRealDevices([&] { return !told.empty(); }, within)) << "the loss was never told";
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(session.hasInput());
    EXPECT_FALSE(AudioDevices::inputMissingReason().isEmpty());
    QElapsedTimer stopping;
    stopping.start();
    input.close();
    EXPECT_LT(stopping.elapsed(), 2000) << "the lost microphone held up its stop";
    waitForRealDevices([] { return false; }, 1500);
    EXPECT_EQ(told, std::vector<bool>{false}) << "a microphone that stays away is told once";

    ASSERT_TRUE(pactl(QStringList{QStringLiteral("load-module")} + kMicrophone));
    EXPECT_TRUE(waitForRealDevices([&] { return told.size() == 2; }, within)) << "the return was never told";
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    QtAudioInput again;
    EXPECT_GE(buffersHeard(again, 2), 2) << "the microphone that came back does not hear";
}

INSTANTIATE_TEST_SUITE_P(DefaultAndNamed, MicrophoneOnPulse, ::testing::Values("default", "mic"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Default" : "Named"); });

TEST(MicrophoneOnPulseMoved, WhatTheServerCarriesOnAfterTheLossIsNotHandedOverAndTheLossIsToldAtOnce)
{
    if (PulseServer::startedInThisProcess()) {
        GTEST_SKIP() << "Qt's media back end stays connected to the first private sound server of this "
                        "process; run this test in a process of its own";
    }
    PulseServer server;
    // The anchors' voice on the speaker, as loud as the monitor will carry it.
    const QString why = server.start({QStringLiteral("module-null-sink sink_name=speaker"),
                                      QStringLiteral("module-sine sink=speaker frequency=440"),
                                      kMicrophone.join(QLatin1Char(' '))});
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}));
    // The session's own looks never come: the program's clock stands still.
    VirtualTime time;
    ScopedShared<AudioDevices> devices;
    waitForRealDevices([] { return QtAudioInput::deviceAvailable(); }, 3000);
    if (!AudioDevices::configure(QStringLiteral("default"), QStringLiteral("null"))) {
        GTEST_SKIP() << "Qt sees no microphone on the private sound server";
    }
    DesktopAudioSession session;
    ScopedShared<AudioSession> installed(session);
    std::vector<bool> told;
    session.setInputAvailabilityHandler([&](bool available) { told.push_back(available); });

    QtAudioInput input;
    std::atomic<int> buffers{0};
    std::atomic<int> loudest{0};
    ASSERT_TRUE(input.open(AudioFormat{}, 2206, [&](const std::int16_t* samples, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            loudest = std::max(loudest.load(), std::abs(int(samples[i])));
        }
        ++buffers;
    }));
    ASSERT_TRUE(input.start());
    ASSERT_TRUE(waitForRealDevices([&] { return buffers >= 3; }, 5000));
    ASSERT_LT(loudest.load(), 100) << "the microphone itself is silent";

    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-source")}));
    EXPECT_TRUE(waitForRealDevices([&] { return !told.empty(); }, 3000))
        << "the loss waited for the session's own look";
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_TRUE(input.sourceGone());
    // The stream goes on, from the monitor: nothing of it reaches the recorder.
    waitForRealDevices([] { return false; }, 1000);
    EXPECT_LT(loudest.load(), 100) << "what the server carried on from the speaker's monitor was handed over";
    input.close();

    // The return: the session's next look finds it.
    ASSERT_TRUE(pactl(QStringList{QStringLiteral("load-module")} + kMicrophone));
    waitForRealDevices([] { return QtAudioInput::deviceAvailable(); }, 3000);
    time.scheduler.advance(DesktopAudioSession::kInputCheckInterval * 1.01);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}
