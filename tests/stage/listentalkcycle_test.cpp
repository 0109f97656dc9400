// The listen-and-talk cycle's timing rules on the virtual clock, on the news desk with a
// microphone that hears only silence.

#include "engine/audiosessionlistener.h"
#include "platform/audio/audiodevices.h"
#include "platform/audio/audiosession.h"
#include "platform/foundation/scheduler.h"
#include "stage/stagetest.h"

namespace {

// The desk after its intro, idle, with the recorder on.
class CycleTest : public ListeningStageTest
{
  protected:
    void SetUp() override
    {
        ListeningStageTest::SetUp();
        makeFrames("quib_poke", 6);
        makeSound("quib_poke", 22050);
        launch();
        advance(6.0);
        vc = stage();
        cycle = vc->listenTalk();
        ASSERT_NE(cycle, nullptr);
        ASSERT_TRUE(cycle->recorderRunning());
    }
    // The first idle animation without a sound.
    [[nodiscard]] EchopalViewController::AnimationPtr silentIdle() const
    {
        for (const auto& a : vc->animations()) {
            if (!a->hasSounds()) {
                return a;
            }
        }
        return {};
    }
    VellumcastViewController* vc = nullptr;
    ListenTalkCycle* cycle = nullptr;
};

} // namespace

TEST_F(CycleTest, ListeningComesBackThreeTenthsOfASecondAfterItIsAllowed)
{
    struct Case
    {
        const char* what;
        // Forbidden again this long after being allowed; negative: not again.
        double forbidAgainAfter;
        bool listeningAtTheEnd;
    };
    const Case cases[] = {
        {"allowed once", -1, true},
        {"forbidden again before 0.3 s", 0.2, false},
        {"forbidden again after 0.3 s", 0.35, false},
    };
    // The anchor listens, which nothing else interrupts while the room is silent.
    ASSERT_TRUE(vc->playListenAnimation());
    for (const Case& c : cases) {
        vc->setShouldListenFlag(false);
        EXPECT_TRUE(cycle->listeningPaused()) << c.what;
        vc->setShouldListenFlag(true);
        advance(0.29);
        EXPECT_TRUE(cycle->listeningPaused()) << c.what;
        if (c.forbidAgainAfter >= 0) {
            advance(c.forbidAgainAfter - 0.29);
            vc->setShouldListenFlag(false);
        }
        advance(0.5);
        EXPECT_EQ(!cycle->listeningPaused(), c.listeningAtTheEnd) << c.what;
    }
}

TEST_F(CycleTest, ASoundAnimationDeafensTheStageUntilShortlyAfterItEnds)
{
    const auto& sound = vc->touches().quibPoke();
    ASSERT_TRUE(sound && sound->hasSounds() && !sound->canListen());
    advance(0.5);
    ASSERT_FALSE(cycle->listeningPaused());
    vc->playAnimation(sound);
    EXPECT_TRUE(cycle->listeningPaused());
    EXPECT_FALSE(vc->shouldListenFlag());
    double end = 0;
    for (int i = 0; i < 400 && vc->currAnimation() == sound.get() && !sound->animationPaused(); ++i) {
        advance(0.01);
        EXPECT_TRUE(cycle->listeningPaused());
    }
    end = now();
    ASSERT_TRUE(sound->animationPaused()) << "the animation never finished";
    advance(0.25);
    EXPECT_TRUE(cycle->listeningPaused()) << "listening back " << now() - end << " s after the end";
    advance(0.1);
    EXPECT_FALSE(cycle->listeningPaused());
}

TEST_F(CycleTest, AnAnimationThatInterruptsTheListeningSwitchesTheMicrophoneOffForTwoSeconds)
{
    const auto blink = silentIdle();
    ASSERT_TRUE(blink);
    // While the anchor merely waits for speech, another animation leaves the microphone on.
    vc->playAnimation(blink);
    EXPECT_TRUE(cycle->recorderRunning());

    ASSERT_TRUE(vc->playListenAnimation());
    ASSERT_EQ(vc->currAnimation(), vc->listeningAnim().get());
    // The listening animation again is no interruption either.
    vc->playAnimation(vc->listeningAnim());
    EXPECT_TRUE(cycle->recorderRunning());

    vc->playAnimation(blink);
    EXPECT_FALSE(cycle->recorderRunning());
    advance(1.95);
    EXPECT_FALSE(cycle->recorderRunning());
    advance(0.1);
    EXPECT_TRUE(cycle->recorderRunning());
}

// The microphone pulled while the anchor listens: that listening is over. When the microphone is
// back, the idle loop's next animation is no interruption of it, and the recorder that the return
// started stays on.
TEST_F(CycleTest, AListeningCutByALostMicrophoneIsOverAndNothingAfterTheReturnSwitchesTheMicrophoneOff)
{
    ASSERT_TRUE(vc->playListenAnimation());
    // Gone and back before the idle loop plays anything else, each told at once.
    auto& session = platform::AudioSession::shared();
    platform::AudioDevices::setInputUnplugged(true);
    session.lookForInputChange();
    ASSERT_FALSE(cycle->recorderRunning());
    platform::AudioDevices::setInputUnplugged(false);
    session.lookForInputChange();
    ASSERT_TRUE(cycle->recorderRunning());
    // Whatever the return's idle loop played, a blink now finds the cut listening current (paused)
    // or an idle animation: neither is a listening to interrupt.
    const auto blink = silentIdle();
    ASSERT_TRUE(blink);
    vc->playAnimation(blink);
    EXPECT_TRUE(cycle->recorderRunning());
    for (int i = 0; i < 40; ++i) {
        advance(0.1);
        ASSERT_TRUE(cycle->recorderRunning()) << "off " << 0.1 * (i + 1) << " s after the blink";
    }
}

TEST_F(CycleTest, AnInterruptedRecorderIsNotReadButItsPollGoesOnUntilTheInterruptionEnds)
{
    auto& scheduler = platform::Scheduler::shared();
    AudioSessionListener::callDelegate(AudioSessionListener::kBeginInterruption);
    ASSERT_FALSE(cycle->recorderRunning());
    // A poll that read the stopped recorder would end; the suspended one keeps coming back.
    for (int i = 0; i < 10; ++i) {
        advance(0.1);
        EXPECT_TRUE(scheduler.hasPending(cycle, ListenTalkCycle::kCheckIfDoneRecording)) << "poll " << i;
        EXPECT_FALSE(scheduler.hasPending(cycle, ListenTalkCycle::kCheckIfDonePlaying));
    }
    AudioSessionListener::callDelegate(AudioSessionListener::kEndInterruption);
    EXPECT_TRUE(cycle->recorderRunning());
    advance(0.5);
    EXPECT_TRUE(cycle->recorderRunning());
    EXPECT_TRUE(scheduler.hasPending(cycle, ListenTalkCycle::kCheckIfDoneRecording));
    // Without the interruption a stopped recorder ends the poll.
    vc->stopAudioRecording();
    vc->checkIfDoneRecording();
    EXPECT_FALSE(scheduler.hasPending(cycle, ListenTalkCycle::kCheckIfDoneRecording));
}

// An utterance that arrives while the screen refuses the talk animation (here: during the intro,
// whose sound plays) is dropped; the microphone stays on and the sound that plays goes on.
TEST_F(ListeningStageTest, UtteranceTheScreenRefusesIsDroppedAndNothingElseStops)
{
    makeSound("newsIntro", 22050 * 4);
    QStringList voices;
    platform::Trace::setSink([&](const QString& kind, const QString& name) {
        if (kind == "sound" && name == "voice") {
            voices << name;
        }
    });
    launch();
    advance(1.0);
    auto* cycle = stage()->listenTalk();
    ASSERT_TRUE(cycle->recorderRunning());
    ASSERT_TRUE(cycle->playerRunning());
    EXPECT_FALSE(stage()->playTalkAnimation());
    EXPECT_TRUE(cycle->recorderRunning());
    EXPECT_TRUE(cycle->playerRunning());
    EXPECT_TRUE(voices.isEmpty());
}
