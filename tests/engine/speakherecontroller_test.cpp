/*
 * Runs a SpeakHereController against a fake audio session, fake input and output devices and a
 * virtual scheduler. SetUp points the home directory at a temporary folder and creates fresh user
 * defaults. It also installs device factories, so each recorder input replays a noise segment
 * followed by a harmonic tone. Each test builds its own controller and drives it through the fake
 * session: interruptions, input availability and route changes. It then advances time with tick
 * and checks the recorder, the player, notifications and delegate callbacks.
 */
#include "engine/speakherecontroller.h"

#include "engine/aqplayer.h"
#include "engine/aqrecorder.h"
#include "engine/soundprocessing.h"
#include "platform/audio/fake/fakeaudioinput.h"
#include "platform/audio/fake/fakeaudiooutput.h"
#include "platform/audio/fake/fakeaudiosession.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"

#include "audiofixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// Counts delegate callbacks, so a test can check that each appearance or loss of the microphone is
// reported exactly once.
class InputWatcher : public SpeakHereControllerDelegate
{
  public:
    void audioInputChanged(SpeakHereController*) override { ++changes; }
    int changes = 0;
};

class ControllerTest : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        platform::Paths::setHome(home.path());
        // A fresh scoped UserDefaults for each test keeps a setting such as longer_silence_listen
        // from leaking into later tests.
        m_defaults.emplace();
        // The lambda builds a new sample buffer on every call, so each input the controller opens
        // starts again from the noise.
        platform::AudioDevices::setInputFactory([this] {
            return std::make_unique<platform::FakeAudioInput>(
                std::make_shared<const std::vector<std::int16_t>>(
                    concat({noise(0.5, 200), harmonic(200, 1.0, 0.3)})));
        });
        platform::AudioDevices::setOutputFactory(
            [] { return std::make_unique<platform::FakeAudioOutput>(); });
    }
    void TearDown() override
    {
        // Releases the scoped defaults before the base fixture tears down, the reverse of the
        // order used in SetUp.
        m_defaults.reset();
        AudioFixture::TearDown();
    }
    // Converts a buffer count to seconds; the double cast keeps kBuffer / kRate from truncating to
    // zero in integer division.
    void tick(int buffers) { scheduler.advance(buffers * double(kBuffer) / kRate); }

    QTemporaryDir home;
    std::optional<platform::ScopedShared<platform::UserDefaults>> m_defaults;
    platform::FakeAudioSession session;
    // Installs the fake as the shared AudioSession for the fixture's lifetime; declared after
    // session, so it is destroyed first.
    platform::ScopedShared<platform::AudioSession> sessionScope{session};
};

} // namespace

TEST_F(ControllerTest, InterruptionDuringRecordingStopsItAndItsEndStartsAFreshOne)
{
    SpeakHereController controller;
    controller.record();
    ASSERT_TRUE(controller.recorder()->IsRunning());
    // Ten buffers carry the capture past the noise into the tone, so speech is detected before the
    // interruption arrives.
    tick(10);
    ASSERT_TRUE(controller.recorder()->soundProcessing()->speechStarted());
    session.beginInterruption();
    EXPECT_FALSE(controller.recorder()->IsRunning());
    EXPECT_TRUE(controller.recordingWasInterrupted());
    session.endInterruption();
    EXPECT_TRUE(controller.recorder()->IsRunning());
    EXPECT_FALSE(controller.recordingWasInterrupted());
    // The recorder restarted at the end of the interruption has a fresh pipeline: no speech
    // detected and nothing output yet.
    EXPECT_FALSE(controller.recorder()->soundProcessing()->speechStarted());
    EXPECT_EQ(controller.recorder()->soundProcessing()->outputCount(), 0);
}

TEST_F(ControllerTest, InterruptionEndKeepsARecorderThatWasRestartedMeanwhile)
{
    SpeakHereController controller;
    controller.record();
    session.beginInterruption();
    // A recorder started during the interruption must survive its end rather than being stopped or
    // replaced.
    controller.record(); // the stage resumed and started listening again
    ASSERT_TRUE(controller.recorder()->IsRunning());
    session.endInterruption();
    EXPECT_TRUE(controller.recorder()->IsRunning());
}

TEST_F(ControllerTest, InterruptionEndsPlaybackForGood)
{
    SpeakHereController controller;
    int stops = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("playbackQueueStopped"), [&](const platform::Notification&) { ++stops; });
    const QString path = home.filePath(QStringLiteral("s.wav"));
    const auto sound = harmonic(300, 2.0, 0.3);
    ASSERT_TRUE(platform::WavFile::write(path, sound.data(), sound.size(), platform::AudioFormat{}));
    ASSERT_TRUE(controller.player()->CreateQueueForFile(path));
    controller.play();
    tick(2);
    ASSERT_TRUE(controller.player()->IsRunning());
    session.beginInterruption();
    EXPECT_FALSE(controller.player()->IsRunning());
    EXPECT_TRUE(controller.playbackWasInterrupted());
    EXPECT_EQ(stops, 1);
    session.endInterruption();
    // Five buffers after the interruption ends, playback has still not resumed.
    tick(5);
    EXPECT_FALSE(controller.player()->IsRunning());
    EXPECT_FALSE(controller.playbackWasInterrupted());
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ControllerTest, MicrophoneComingAndGoingSetsTheCategoryAndTellsTheDelegate)
{
    // Input is removed before the controller is built, so its constructor must start in
    // MediaPlayback.
    session.setHasInput(false);
    SpeakHereController controller;
    InputWatcher watcher;
    controller.setDelegate(&watcher);
    EXPECT_FALSE(controller.audioInputAvailable());
    EXPECT_EQ(session.category(), platform::AudioSession::Category::MediaPlayback);
    session.setHasInput(true);
    EXPECT_TRUE(controller.audioInputAvailable());
    EXPECT_EQ(session.category(), platform::AudioSession::Category::PlayAndRecord);
    EXPECT_EQ(watcher.changes, 1);
    session.setHasInput(false);
    EXPECT_EQ(session.category(), platform::AudioSession::Category::MediaPlayback);
    EXPECT_EQ(watcher.changes, 2);
}

TEST_F(ControllerTest, ReceiverRouteGoesToTheSpeaker)
{
    SpeakHereController controller;
    const int before = session.speakerOverrides();
    // A headphone route leaves the speaker-override count alone; only the receiver route adds one.
    session.setRoute(QStringLiteral("HeadphonesAndMicrophone"));
    EXPECT_EQ(session.speakerOverrides(), before);
    session.setRoute(QStringLiteral("ReceiverAndMicrophone"));
    EXPECT_EQ(session.speakerOverrides(), before + 1);
}

TEST_F(ControllerTest, PlayTogglesAndAnnouncesTheResume)
{
    SpeakHereController controller;
    int resumed = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("playbackQueueResumed"), [&](const platform::Notification& n) {
            ++resumed;
            // The notification's object must be the controller that resumed playback.
            EXPECT_EQ(std::any_cast<SpeakHereController*>(n.object), &controller);
        });
    const QString path = home.filePath(QStringLiteral("s.wav"));
    const auto sound = harmonic(300, 2.0, 0.3);
    ASSERT_TRUE(platform::WavFile::write(path, sound.data(), sound.size(), platform::AudioFormat{}));
    ASSERT_TRUE(controller.player()->CreateQueueForFile(path));
    controller.play();
    tick(2);
    EXPECT_TRUE(controller.player()->IsRunning());
    EXPECT_EQ(resumed, 1);
    // A second play toggles playback off: the player stops and is no longer initialised.
    controller.play();
    EXPECT_FALSE(controller.player()->IsRunning());
    EXPECT_FALSE(controller.player()->initialised());
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ControllerTest, LongerSilenceSettingReachesThePipeline)
{
    {
        SpeakHereController controller;
        EXPECT_EQ(controller.recorder()->soundProcessing()->silenceListeningTime(), 5);
    }
    platform::UserDefaults::standard().setBool(QStringLiteral("longer_silence_listen"), true);
    SpeakHereController controller;
    EXPECT_EQ(controller.recorder()->soundProcessing()->silenceListeningTime(), 30);
}

TEST_F(ControllerTest, VoiceOfTheUtterancePlaysBackAfterTheRecorderStops)
{
    SpeakHereController controller;
    controller.record();
    // Waits up to 60 buffers for the end of the utterance, so the test fails rather than hangs if
    // it is never detected.
    for (int i = 0; i < 60 && !controller.recorder()->endHandled(); ++i) {
        tick(1);
    }
    ASSERT_TRUE(controller.recorder()->endHandled());
    // Calling record on a recorder whose utterance has ended leaves it stopped.
    controller.record();
    ASSERT_FALSE(controller.recorder()->IsRunning());
    controller.setupPlayerWithRecordBuffer();
    controller.play();
    tick(2);
    EXPECT_TRUE(controller.player()->IsRunning());
    tick(40);
    // Forty buffers later the player has stopped its queue on its own.
    EXPECT_FALSE(controller.player()->WasQueueStarted());
}
