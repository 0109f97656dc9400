#include "engine/aqrecorder.h"

#include "engine/soundprocessing.h"
#include "platform/audio/fake/fakeaudioinput.h"

#include "audiofixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace audiotest;

namespace {

class RecorderTest : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        platform::AudioDevices::setInputFactory([this] {
            auto in = std::make_unique<platform::FakeAudioInput>(
                std::make_shared<const std::vector<std::int16_t>>(microphone));
            in->setFailOpen(failOpen);
            in->setFailStart(failStart);
            input = in.get();
            return in;
        });
    }
    // One buffer's worth of time: the input delivers one buffer.
    void tick(int buffers = 1) { scheduler.advance(buffers * double(kBuffer) / kRate); }

    std::vector<std::int16_t> microphone =
        concat({noise(0.5, 200), harmonic(200, 1.0, 0.3), noise(2.0, 200, 2)});
    platform::FakeAudioInput* input = nullptr;
    bool failOpen = false;
    bool failStart = false;
};

} // namespace

TEST_F(RecorderTest, BuffersHoldTwoThousandTwoHundredAndSixFrames)
{
    EXPECT_EQ(AQRecorder::ComputeRecordBufferSize(AQRecorder::GetRecordingAudioFormat(), 0.1f), 4412);
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("recordedFile.caf")));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->openedFrames(), 2206u);
    tick(3);
    EXPECT_EQ(input->buffersDelivered(), 3);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 3);
    recorder.StopRecord();
}

TEST_F(RecorderTest, FailedDeviceIsReportedAndLeavesTheRecorderOff)
{
    struct Case
    {
        bool noInput, open, start;
    } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        failOpen = c.open;
        failStart = c.start;
        if (c.noInput) {
            platform::AudioDevices::setInputFactory([] { return nullptr; });
        }
        AQRecorder recorder;
        EXPECT_FALSE(recorder.StartRecord(QStringLiteral("x")));
        EXPECT_FALSE(recorder.IsRunning());
        EXPECT_TRUE(recorder.endHandled());
        tick(5);
        EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 0);
        SetUp();
    }
}

TEST_F(RecorderTest, EndOfSpeechFlushesOnceAndDropsLaterBuffers)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    int hand_overs = 0;
    for (int i = 0; i < 40 && !recorder.soundProcessing()->speechEnded(); ++i) {
        tick();
    }
    ASSERT_TRUE(recorder.soundProcessing()->speechEnded());
    EXPECT_FALSE(recorder.endHandled());
    const int fed = recorder.soundProcessing()->bufferCount();
    recorder.soundProcessing()->setMouthLevelsHandler([&](const int*, int, int) { ++hand_overs; });
    tick();
    EXPECT_TRUE(recorder.endHandled());
    const int afterFlush = recorder.soundProcessing()->outputCount();
    tick(5);
    EXPECT_EQ(hand_overs, 1);
    EXPECT_EQ(recorder.soundProcessing()->outputCount(), afterFlush);
    // The flush feeds nothing; the buffers after it are dropped.
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), fed + 1);
    recorder.StopRecord();
}

TEST_F(RecorderTest, ResumeListeningFeedsTheThirdBuffer)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    tick(2);
    recorder.PauseListening();
    tick(4);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 2);
    recorder.ResumeListening();
    tick(2);
    EXPECT_TRUE(recorder.listeningPaused());
    EXPECT_TRUE(recorder.soundProcessing()->clearRequested());
    tick();
    EXPECT_FALSE(recorder.listeningPaused());
    // The pause asked for a clear, so the third buffer is the first of a new utterance.
    EXPECT_FALSE(recorder.soundProcessing()->clearRequested());
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 1);
    recorder.StopRecord();
}

// Listening paused for a sound that ends while the recorder is off (a microphone away meanwhile):
// the buffers of the countdown pass unheard all the same, and the recorder started again listens
// as it would have had it run all along.
TEST_F(RecorderTest, BuffersThatPassWhileTheRecorderIsOffCountTowardsListeningAgain)
{
    struct Case
    {
        const char* what;
        // Buffers heard between the resume and the stop (negative: it was off at the resume).
        int heardBeforeTheStop;
        // Buffers' worth of time it stays off after the resume or the stop, whichever is later.
        double off;
        // The first buffer it feeds once started again: 1 for the first that arrives.
        int firstHeard;
    };
    const Case cases[] = {
        {"resumed while off, started long after", -1, 8.0, 1},
        {"resumed while off, started three buffers after", -1, 3.0, 1},
        {"resumed while off, started two buffers after", -1, 2.0, 1},
        {"resumed while off, started a buffer and a half after", -1, 1.5, 2},
        {"resumed while off, started at once", -1, 0.0, 3},
        {"one buffer heard, off for two", 1, 2.0, 1},
        {"one buffer heard, off for half a buffer", 1, 0.5, 2},
        {"stopped as it resumed, started at once", 0, 0.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AQRecorder recorder;
        ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
        tick(2);
        recorder.PauseListening();
        tick();
        if (c.heardBeforeTheStop < 0) {
            recorder.StopRecord();
            tick();
            recorder.ResumeListening();
        } else {
            recorder.ResumeListening();
            tick(c.heardBeforeTheStop);
            recorder.StopRecord();
        }
        scheduler.advance(c.off * double(kBuffer) / kRate);
        ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
        tick(c.firstHeard - 1);
        if (c.firstHeard > 1) {
            EXPECT_TRUE(recorder.listeningPaused());
        }
        EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 0);
        tick();
        EXPECT_FALSE(recorder.listeningPaused());
        EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 1)
            << "buffer " << c.firstHeard << " was not heard";
        recorder.StopRecord();
    }
}

TEST_F(RecorderTest, EmptyBuffersAreNotFed)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    input->deliverEmptyBuffers(2);
    tick(3);
    EXPECT_EQ(input->buffersDelivered(), 3);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), 1);
    recorder.StopRecord();
}

TEST_F(RecorderTest, BuffersArriveOnTheRecordersOwnThreadAndStopWaitsForThem)
{
    AQRecorder recorder;
    std::thread::id feedThread;
    // The hand-over runs inside the feed, so it tells which thread fed.
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    recorder.soundProcessing()->setMouthLevelsHandler(
        [&](const int*, int, int) { feedThread = std::this_thread::get_id(); });
    tick(30);
    ASSERT_NE(feedThread, std::thread::id());
    EXPECT_NE(feedThread, std::this_thread::get_id());
    recorder.StopRecord();
    EXPECT_FALSE(recorder.IsRunning());
    EXPECT_TRUE(recorder.endHandled());
    const int count = recorder.soundProcessing()->bufferCount();
    tick(10);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), count);
}

TEST_F(RecorderTest, StopOnARecorderThatNeverStartedOnlyMarksTheEndHandled)
{
    AQRecorder recorder;
    recorder.StopRecord();
    EXPECT_TRUE(recorder.endHandled());
    EXPECT_FALSE(recorder.IsRunning());
}

TEST_F(RecorderTest, RestartClearsTheUtterance)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    tick(12);
    ASSERT_TRUE(recorder.soundProcessing()->speechStarted());
    recorder.StopRecord();
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    EXPECT_FALSE(recorder.soundProcessing()->speechStarted());
    EXPECT_EQ(recorder.soundProcessing()->outputCount(), 0);
    EXPECT_FALSE(recorder.endHandled());
    recorder.StopRecord();
}

// A microphone that stops handing over sound in the middle of an utterance (a suspended device,
// a sound server whose source stalled) must not hold the utterance open: the missing time counts
// as silence, the utterance ends by its run of silent buffers and the voice can be played.
TEST_F(RecorderTest, InputThatStopsDeliveringMidUtteranceEndsItAsSilence)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    int buffers = 0;
    while (!recorder.soundProcessing()->speechStarted() && buffers++ < 20) {
        tick();
    }
    ASSERT_TRUE(recorder.soundProcessing()->speechStarted());
    tick(3);
    input->setStalled(true);
    const int delivered = input->buffersDelivered();
    const double stalledAt = clock.now();
    // Half a second of nothing, then five silent buffers end the speech and one more flushes it.
    while (!recorder.endHandled() && clock.now() - stalledAt < 30) {
        tick();
    }
    EXPECT_TRUE(recorder.endHandled());
    EXPECT_TRUE(recorder.soundProcessing()->speechEnded());
    EXPECT_LE(clock.now() - stalledAt, AQRecorder::kInputGap + 0.7);
    EXPECT_EQ(input->buffersDelivered(), delivered);
    EXPECT_GT(recorder.soundProcessing()->outputCount(), 0);
    recorder.StopRecord();
}

TEST_F(RecorderTest, InputThatKeepsDeliveringGetsNoSilenceAddedAndAStallThatEndsStopsIt)
{
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    tick(8);
    EXPECT_EQ(recorder.gapBuffersFed(), 0);
    const int fed = recorder.soundProcessing()->bufferCount();
    input->setStalled(true);
    tick(4);
    // Shorter than the gap: nothing is made up yet.
    EXPECT_EQ(recorder.gapBuffersFed(), 0);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), fed);
    tick(6);
    const int madeUp = recorder.gapBuffersFed();
    EXPECT_GE(madeUp, 4);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), fed + madeUp);
    input->setStalled(false);
    tick(10);
    EXPECT_EQ(recorder.gapBuffersFed(), madeUp);
    recorder.StopRecord();
    // A stopped recorder is not fed by anything.
    const int count = recorder.soundProcessing()->bufferCount();
    tick(10);
    EXPECT_EQ(recorder.soundProcessing()->bufferCount(), count);
}

// A microphone pulled out in the middle of an utterance hands over nothing more, and that is no
// stall: no silence is made up that would end the cut utterance. Should it be back before the
// session looked (nobody is told of a loss or a return), the recorder opens it afresh and hears.
TEST_F(RecorderTest, AGoneInputIsNoStallAndOneBackUntoldIsOpenedAfresh)
{
    auto pulled = std::make_shared<std::atomic<bool>>(false);
    int opened = 0;
    platform::AudioDevices::setInputFactory([&] {
        auto in = std::make_unique<platform::FakeAudioInput>(
            std::make_shared<const std::vector<std::int16_t>>(microphone));
        in->followPlug(pulled);
        input = in.get();
        ++opened;
        return in;
    });
    auto pull = [&](bool out) {
        pulled->store(out);
        platform::AudioDevices::setInputUnplugged(out);
    };
    AQRecorder recorder;
    ASSERT_TRUE(recorder.StartRecord(QStringLiteral("x")));
    SoundProcessing* pipeline = recorder.soundProcessing();
    int buffers = 0;
    while (!pipeline->speechStarted() && buffers++ < 20) {
        tick();
    }
    ASSERT_TRUE(pipeline->speechStarted());
    pull(true);
    tick(20);
    EXPECT_TRUE(input->sourceGone());
    EXPECT_EQ(recorder.gapBuffersFed(), 0);
    EXPECT_FALSE(pipeline->speechEnded()) << "the cut utterance was ended by made-up silence";
    EXPECT_FALSE(recorder.endHandled());
    EXPECT_EQ(opened, 1);

    pull(false);
    tick(10);
    EXPECT_EQ(opened, 2) << "the microphone back was not opened again";
    EXPECT_TRUE(recorder.IsRunning());
    EXPECT_FALSE(input->sourceGone());
    EXPECT_GT(input->buffersDelivered(), 0);
    EXPECT_GT(pipeline->bufferCount(), 0) << "the microphone back is not heard";
    recorder.StopRecord();
}
