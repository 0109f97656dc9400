// The stage with a microphone that stops handing over sound in the middle of an utterance, and
// one that goes away and comes back: the stage's time never waits for the microphone.

#include "engine/aqrecorder.h"
#include "platform/audio/fake/fakeaudioinput.h"
#include "platform/audio/fake/fakeaudiosession.h"
#include "platform/ui/alertview.h"
#include "stage/stagetest.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kRate = 22050;

std::vector<std::int16_t> quiet(double seconds)
{
    std::vector<std::int16_t> out(std::size_t(seconds * kRate));
    std::uint32_t s = 7;
    for (auto& v : out) {
        s = s * 1664525u + 1013904223u;
        v = std::int16_t(int((s >> 16) % 301) - 150);
    }
    return out;
}

std::vector<std::int16_t> voice(double seconds)
{
    std::vector<std::int16_t> out(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (int k = 1; k <= 8; ++k) {
            v += std::sin(2 * M_PI * 200 * k * double(i) / kRate) / k;
        }
        out[i] = std::int16_t(std::lround(v / 2.72 * 0.3 * 32767));
    }
    return out;
}

// After its intro, the desk hears a quiet room and, from 7 s on, a voice that would go on for
// seconds, and another from 20 s on; the microphone is a fake one the test can stall.
class MicrophoneStallTest : public StageTest
{
  protected:
    void SetUp() override
    {
        StageTest::SetUp();
        makeFrames("app_intro", 50);
        auto room = quiet(7.0);
        const auto spoken = voice(3.0);
        room.insert(room.end(), spoken.begin(), spoken.end());
        const auto between = quiet(10.0);
        room.insert(room.end(), between.begin(), between.end());
        const auto again = voice(1.5);
        room.insert(room.end(), again.begin(), again.end());
        const auto after = quiet(20.0);
        room.insert(room.end(), after.begin(), after.end());
        auto samples = std::make_shared<const std::vector<std::int16_t>>(std::move(room));
        m_devices.emplace();
        ASSERT_TRUE(platform::AudioDevices::configure("none", "null"));
        platform::AudioDevices::setInputFactory([this, samples] {
            auto in = std::make_unique<platform::FakeAudioInput>(samples, origin);
            in->setStalled(stalled);
            input = in.get();
            return in;
        });
    }
    void TearDown() override
    {
        m_devices.reset();
        StageTest::TearDown();
    }
    // Until the listening animation plays; false when it never does.
    bool untilListening(double limit)
    {
        for (double t = 0; t < limit; t += 0.05) {
            if (vc->currAnimation() && vc->currAnimation() == vc->listeningAnim().get()) {
                return true;
            }
            advance(0.05);
        }
        return false;
    }
    // Until the talk animation plays; false when it never does.
    bool untilTalking(double limit)
    {
        for (double t = 0; t < limit; t += 0.05) {
            if (talking()) {
                return true;
            }
            advance(0.05);
        }
        return false;
    }
    [[nodiscard]] bool talking() const
    {
        return vc->currAnimation() && vc->currAnimation() == vc->talkAnimation().get() &&
               !vc->currAnimation()->animationPaused();
    }
    [[nodiscard]] bool listening() const
    {
        return vc->currAnimation() && vc->currAnimation() == vc->listeningAnim().get() &&
               !vc->currAnimation()->animationPaused();
    }
    // The plug-in alerts on screen.
    static int plugInAlerts()
    {
        int n = 0;
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
            n += alert->message() == QStringLiteral("Plug in your microphone...") ? 1 : 0;
        }
        return n;
    }
    platform::FakeAudioSession session;
    platform::ScopedShared<platform::AudioSession> sessionScope{session};
    double origin = platform::VirtualClock::kDefaultStart;
    platform::FakeAudioInput* input = nullptr;
    bool stalled = false;
    VellumcastViewController* vc = nullptr;
    std::optional<platform::ScopedShared<platform::AudioDevices>> m_devices;
};

} // namespace

TEST_F(MicrophoneStallTest, MicrophoneThatStopsMidUtteranceLetsTheAnchorSpeak)
{
    origin = now();
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    ASSERT_TRUE(vc->listenTalk()->recorderRunning());
    ASSERT_TRUE(untilListening(3.0)) << "the anchor never listened";
    advance(0.4);
    // The device stays open but hands over nothing more.
    stalled = true;
    input->setStalled(true);
    const double stalledAt = now();
    bool talked = false;
    while (!talked && now() - stalledAt < 10.0) {
        advance(0.05);
        talked = vc->currAnimation() && vc->currAnimation() == vc->talkAnimation().get();
    }
    EXPECT_TRUE(talked) << "the anchor kept listening to a microphone that gave nothing";
    EXPECT_LT(now() - stalledAt, AQRecorder::kInputGap + 1.0);
    // Once the voice has played, the stage waits for speech again.
    advance(4.0);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_NE(vc->currAnimation(), vc->listeningAnim().get());
}

TEST_F(MicrophoneStallTest, MicrophoneThatGoesAwayIsToldAndComesBack)
{
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    ASSERT_TRUE(vc->listenTalk()->recorderRunning());
    ASSERT_EQ(plugInAlerts(), 0);
    session.setHasInput(false);
    advance(0.2);
    EXPECT_EQ(plugInAlerts(), 1);
    EXPECT_FALSE(vc->listenTalk()->recorderRunning());
    session.setHasInput(true);
    advance(0.2);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0) << "the alert stayed up over a stage that listens again";
}

TEST_F(MicrophoneStallTest, MicrophoneLostWhileListeningEndsTheListeningAndAVoiceAfterItsReturnIsRepeated)
{
    origin = now();
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    ASSERT_TRUE(untilListening(3.0)) << "the anchor never listened";
    advance(0.5);
    session.setHasInput(false);
    advance(0.1);
    EXPECT_EQ(plugInAlerts(), 1);
    EXPECT_FALSE(vc->listenTalk()->recorderRunning());
    EXPECT_FALSE(listening()) << "the anchor went on listening to a microphone that is gone";
    // What was heard of the utterance goes with the microphone: the anchor does not speak it.
    EXPECT_FALSE(untilTalking(4.0));
    EXPECT_FALSE(vc->listenTalk()->recorderRunning());

    session.setHasInput(true);
    advance(0.1);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    // The voice from 20 s on is heard and spoken.
    ASSERT_LT(now() - origin, 19.0);
    EXPECT_TRUE(untilListening(20.5 - (now() - origin)));
    EXPECT_TRUE(untilTalking(3.0)) << "the voice after the microphone came back was not repeated";
    EXPECT_EQ(plugInAlerts(), 0);
}

// Lost while the anchor speaks: the voice plays to its end. The alert goes as the microphone comes
// back; the stage listens again once it is back and the voice has played out, whichever is last.
TEST_F(MicrophoneStallTest, MicrophoneLostWhileTheAnchorSpeaksLetsItFinishAndListensOnlyOnceBack)
{
    origin = now();
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    ASSERT_TRUE(untilTalking(8.0)) << "the anchor never spoke";
    session.setHasInput(false);
    advance(0.1);
    EXPECT_EQ(plugInAlerts(), 1);
    EXPECT_TRUE(talking()) << "the voice heard before the loss is spoken to its end";
    advance(6.0);
    EXPECT_FALSE(talking());
    EXPECT_FALSE(vc->listenTalk()->playerRunning());
    EXPECT_FALSE(vc->listenTalk()->recorderRunning()) << "the recorder started without a microphone";
    session.setHasInput(true);
    advance(0.1);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0);

    // The voice from 20 s on; this time the microphone is back before the anchor has spoken it.
    ASSERT_LT(now() - origin, 19.0);
    ASSERT_TRUE(untilTalking(24.0 - (now() - origin))) << "the anchor never spoke again";
    session.setHasInput(false);
    advance(0.1);
    session.setHasInput(true);
    advance(0.1);
    ASSERT_TRUE(talking());
    EXPECT_FALSE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0) << "the alert stayed up with the microphone back";
    for (int i = 0; i < 100 && !vc->listenTalk()->recorderRunning(); ++i) {
        EXPECT_TRUE(talking() || vc->listenTalk()->playerRunning())
            << "the recorder stayed off after the talk";
        advance(0.1);
    }
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0);
}

TEST_F(MicrophoneStallTest, MicrophoneThatGoesAwayTwiceIsToldEachTimeButNotWhileItStaysAway)
{
    origin = now();
    QStringList shown;
    platform::Trace::setSink([&](const QString& kind, const QString& name) {
        if (kind == "alert-shown") {
            shown << name;
        }
    });
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        session.setHasInput(false);
        advance(5.0);
        EXPECT_EQ(plugInAlerts(), 1);
        EXPECT_EQ(shown.size(), loss);
        EXPECT_FALSE(vc->listenTalk()->recorderRunning());
        session.setHasInput(true);
        advance(0.5);
        EXPECT_TRUE(vc->listenTalk()->recorderRunning());
        EXPECT_EQ(plugInAlerts(), 0);
    }
}

// Back and gone again while a screen covers the stage, which listens to nothing meanwhile: the
// alert goes with each return and comes with each loss, and the stage listens once it is back.
TEST_F(MicrophoneStallTest, LossesWhileTheStageIsPausedComeAndGoWithTheAlertAndTheStageListensOnceBack)
{
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    session.setHasInput(false);
    advance(0.2);
    vc->pauseAnimations();
    for (bool present : {true, false, true}) {
        session.setHasInput(present);
        advance(0.5);
        EXPECT_EQ(plugInAlerts(), present ? 0 : 1) << present;
        EXPECT_FALSE(vc->listenTalk()->recorderRunning());
    }
    vc->resumeAnimations();
    advance(0.2);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0);
}

// The alert at a start without a microphone goes the same way once one is plugged in; one the
// person answered before the microphone came back is simply gone.
TEST_F(MicrophoneStallTest, TheStartsAlertGoesWhenAMicrophoneIsPluggedInAndAnAnsweredOneStaysGone)
{
    session.setHasInput(false);
    launch();
    advance(6.0);
    vc = stage();
    ASSERT_NE(vc, nullptr);
    ASSERT_EQ(plugInAlerts(), 1);
    session.setHasInput(true);
    advance(0.2);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0);

    session.setHasInput(false);
    advance(0.2);
    ASSERT_EQ(plugInAlerts(), 1);
    platform::AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0);
    advance(0.2);
    session.setHasInput(true);
    advance(0.2);
    EXPECT_TRUE(vc->listenTalk()->recorderRunning());
    EXPECT_EQ(plugInAlerts(), 0);
}

namespace {

// Quib repeats the voice said at 7 s and Dorv reacts with a sound of its own.
class MicrophoneBackDuringTheReactionTest : public MicrophoneStallTest
{
  protected:
    void SetUp() override
    {
        MicrophoneStallTest::SetUp();
        for (const char* reaction : {"dorv_nodes", "dorv_scorn"}) {
            makeFrames(reaction, 20);
            makeSound(reaction, kRate * 3 / 2);
        }
    }
    // What the stage does with the microphone a buffer at a time for three seconds from `into`
    // into the reaction: off ('-'), on but not listening ('p') or listening ('L'); with the
    // microphone pulled while Quib talks and back at that moment when `lost`.
    QString listeningFromTheReturn(double into, bool lost)
    {
        origin = now();
        launch();
        advance(6.0);
        vc = stage();
        if (!vc || !untilTalking(8.0)) {
            ADD_FAILURE() << "the anchor never spoke";
            return {};
        }
        if (lost) {
            session.setHasInput(false);
            advance(0.1);
            EXPECT_EQ(plugInAlerts(), 1);
        }
        while (talking() && now() - origin < 30.0) {
            advance(0.01);
        }
        SoundAnimation* reaction = vc->currAnimation();
        if (!reaction || !reaction->hasSounds() || !reaction->canListen()) {
            ADD_FAILURE() << "the other anchor did not react";
            return {};
        }
        advance(into);
        EXPECT_EQ(vc->currAnimation(), reaction) << "the reaction was over at the return";
        if (lost) {
            session.setHasInput(true);
        }
        EXPECT_EQ(plugInAlerts(), 0) << "the alert stayed up with the microphone back";
        QString heard;
        for (int i = 0; i < 30; ++i) {
            const auto* cycle = vc->listenTalk();
            heard += !cycle->recorderRunning() ? '-' : cycle->listeningPaused() ? 'p' : 'L';
            advance(0.1);
        }
        return heard;
    }
};

} // namespace

// Back while the other anchor's reaction sounds, at any moment of it: from the return on, the
// recorder runs and listens exactly when it does on a stage that never lost the microphone.
TEST_F(MicrophoneBackDuringTheReactionTest, TheStageListensFromTheReturnAsItWouldWithoutTheLoss)
{
    // Before listening comes back after the turn's pass, as it comes back, well into the sound.
    for (const double into : {0.1, 0.3, 0.7}) {
        SCOPED_TRACE(into);
        const QString kept = listeningFromTheReturn(into, false);
        // A fresh program for the stage that loses its microphone.
        TearDown();
        SetUp();
        const QString lost = listeningFromTheReturn(into, true);
        EXPECT_TRUE(kept.contains('L')) << kept.toStdString();
        EXPECT_EQ(lost, kept);
        TearDown();
        SetUp();
    }
}
