/*
 * These tests drive AQPlayer against a fake audio output under virtual time. SetUp installs an
 * output factory that keeps the newest FakeAudioOutput in `output` and can make its start fail,
 * and it counts the playbackQueueStarted and playbackQueueStopped notifications. Each test builds
 * a sound, either as a WAV file in a temporary directory or as a SoundProcessing voice, then
 * creates a queue, starts it and moves time with play(). It then checks what the fake output
 * heard, how playback stopped, and what the player passed on to the recording seam, which the
 * fixture installs for its whole lifetime.
 */
#include "engine/aqplayer.h"

#include "engine/aqrecorder.h"
#include "engine/recordingseam.h"
#include "engine/soundprocessing.h"
#include "platform/audio/fake/fakeaudiooutput.h"
#include "platform/audio/wavfile.h"
#include "platform/foundation/notificationcenter.h"

#include "audiofixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// Collects every sample handed to the recording, so a test can compare the soundtrack with what
// the output heard.
class SoundKept : public RecordingSeam
{
  public:
    void addSound(const std::int16_t* samples, std::size_t count) override
    {
        kept.insert(kept.end(), samples, samples + count);
    }
    void replaceLastSound(const std::int16_t* samples, std::size_t count) override
    {
        // Only the tail is replaced and the size never changes: with 3 samples kept and count 5,
        // samples[2..5) overwrite all three; with count 2, only the last two kept samples change.
        const std::size_t n = std::min(count, kept.size());
        std::copy(samples + (count - n), samples + count, kept.end() - std::ptrdiff_t(n));
    }
    std::vector<std::int16_t> kept;
};

class PlayerTest : public AudioFixture
{
  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        // The factory runs each time the player opens an output and hands ownership away, so
        // `output` only points at the newest output. failStart is read at that moment, so it must
        // be set before the queue is created.
        platform::AudioDevices::setOutputFactory([this] {
            auto out = std::make_unique<platform::FakeAudioOutput>();
            out->setFailStart(failStart);
            output = out.get();
            return out;
        });
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, QStringLiteral("playbackQueueStarted"),
                           [this](const platform::Notification& n) {
                               ++started;
                               // The started notification carries the start time as a double;
                               // any_cast throws if the object holds any other type.
                               startedAt = std::any_cast<double>(n.object);
                           });
        center.addObserver(this, QStringLiteral("playbackQueueStopped"),
                           [this](const platform::Notification&) { ++stopped; });
    }
    void TearDown() override
    {
        // The observers capture `this`, so they are removed before the fixture goes away.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AudioFixture::TearDown();
    }
    QString writeSound(const QString& name, const std::vector<std::int16_t>& samples)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT;
        // the path is returned either way.
        const auto written =
            platform::WavFile::write(path, samples.data(), samples.size(), platform::AudioFormat{});
        EXPECT_TRUE(written) << written.errorMessage().toStdString();
        return path;
    }
    // Samples that tell where in the file they came from: sample i holds i / 4.
    static std::vector<std::int16_t> indexed(int n)
    {
        std::vector<std::int16_t> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            v[std::size_t(i)] = std::int16_t(i / 4);
        }
        return v;
    }
    // Advancing the virtual scheduler is what runs the output's buffer callbacks that fall due, so
    // no sound plays between calls.
    void play(double seconds) { scheduler.advance(seconds); }

    QTemporaryDir dir;
    SoundKept seam;
    // Declared after `seam`, so it is destroyed first and the seam outlives its installation.
    platform::ScopedShared<RecordingSeam> seamScope{seam};
    platform::FakeAudioOutput* output = nullptr;
    bool failStart = false;
    int started = 0;
    int stopped = 0;
    double startedAt = 0;
};

} // namespace

TEST_F(PlayerTest, VoicePlaysInOneSecondBuffersAndEveryBufferReachesTheRecording)
{
    SoundProcessing voice;
    const auto input = concat({noise(0.3, 100), harmonic(200, 1.2, 0.4), noise(1.0, 100, 2)});
    // Feeding stops at the end of speech or at the last whole buffer; a trailing part shorter than
    // kBuffer is never fed.
    for (std::size_t at = 0; at + kBuffer <= input.size() && !voice.speechEnded(); at += kBuffer) {
        voice.Add16BitData(input.data() + at, kBuffer);
    }
    voice.FlushProcessingBuffer();
    const int length = voice.playableCount();
    // The playable voice lies between one and two seconds at 22050 samples a second.
    ASSERT_GT(length, 22050);
    ASSERT_LT(length, 44100);

    AQPlayer player;
    ASSERT_TRUE(player.CreateQueueForSoundProcessingBuffer(&voice, AQRecorder::GetRecordingAudioFormat()));
    // One-second buffers: 22050 packets at 22050 Hz.
    EXPECT_EQ(player.packetsPerRead(), 22050);
    const double t0 = clock.now();
    ASSERT_TRUE(player.StartQueue(false));
    EXPECT_TRUE(player.WasQueueStarted());
    // Priming reached the end already (22050, the rest, nothing): a drain-stop before the start.
    EXPECT_EQ(output->drainStops(), 1);
    play(0.01);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(started, 1);
    // The notification is only counted once time moves, yet it reports the time at which
    // StartQueue was called.
    EXPECT_DOUBLE_EQ(startedAt, t0);
    play(length / 22050.0 + 0.1);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.WasQueueStarted());
    EXPECT_EQ(stopped, 1);

    std::vector<std::int16_t> expected(static_cast<std::size_t>(length));
    // The whole voice is read back from offset 0, to compare it with both the output and the
    // soundtrack.
    ASSERT_EQ(voice.ReadFromBuffer(expected.data(), 0, length), length);
    EXPECT_EQ(output->heard(), expected);
    EXPECT_EQ(seam.kept, expected);
}

TEST_F(PlayerTest, DrainStopPlaysOutWhatIsQueued)
{
    const auto samples = indexed(20000);
    AQPlayer player;
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("poke.wav"), samples)));
    // 8192 packets is the 16384-byte floor of CalculateBytesForTime at 2 bytes per packet.
    EXPECT_EQ(player.packetsPerRead(), 8192);
    ASSERT_TRUE(player.StartQueue(false));
    play(0.5);
    EXPECT_TRUE(player.IsRunning());
    play(0.5);
    // 20000 samples last about 0.91 s, so after a second the sound has ended.
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(output->heard(), samples);
    EXPECT_EQ(output->drainStops(), 1);
    // The end of the file stops by draining, never by an immediate stop.
    EXPECT_EQ(output->immediateStops(), 0);
}

TEST_F(PlayerTest, FailedStartLeavesNothingPendingAndGivesListeningBack)
{
    failStart = true;
    AQRecorder recorder;
    AQPlayer player;
    player.setRecorder(&recorder);
    player.setListenDuringPlayback(true);
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("poke.wav"), indexed(5000))));
    EXPECT_FALSE(player.StartQueue(false));
    EXPECT_FALSE(player.WasQueueStarted());
    // The failed start gives listening back the same way a stop does: a countdown of 3.
    EXPECT_EQ(recorder.resumeCountdown(), 3);
    play(1.0);
    EXPECT_EQ(started, 0);
}

TEST_F(PlayerTest, StartWithoutAQueueFails)
{
    AQPlayer player;
    EXPECT_FALSE(player.StartQueue(false));
    // A missing file fails to create a queue, and afterwards a start still fails.
    EXPECT_FALSE(player.CreateQueueForFile(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(player.StartQueue(false));
    EXPECT_FALSE(player.WasQueueStarted());
}

TEST_F(PlayerTest, HeldHornRepeatsItsLoopAndFadesOutWhenReleased)
{
    const auto horn = indexed(80000);
    AQPlayer player;
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("horn.wav"), horn)));
    EXPECT_TRUE(player.looping());
    ASSERT_TRUE(player.StartQueue(false));
    play(6.0);
    ASSERT_TRUE(player.IsRunning());
    const auto held = output->heard();
    // 80000 samples last about 3.6 s, so more than 100000 samples heard in 6 s means the loop
    // repeated.
    ASSERT_GT(held.size(), 100000u);
    for (auto v : held) {
        ASSERT_LE(v, 64193 / 4);
    }
    const std::size_t released = held.size();
    player.setLooping(false);
    play(3.0);
    EXPECT_FALSE(player.IsRunning());
    // Adding 0 gives EXPECT_EQ, which takes its arguments by reference, a temporary rather than
    // the static member itself.
    EXPECT_EQ(player.packetIndex(), AQPlayer::kPastTheEnd + 0);
    const auto& all = output->heard();
    // After the release at most the queued buffers and the 5500-sample fade are heard.
    EXPECT_LE(all.size() - released, std::size_t(3 * 8192 + 8192));
    // The fade ends on silence.
    EXPECT_EQ(all.back(), 0);
    EXPECT_EQ(stopped, 1);
}

// Pressed again soon after its release, the horn loops on at its full level for as long as it is
// held: the fade already filled into a queued buffer must never be heard, nor kept in the show's
// soundtrack, and the stop its end of sound asked for must not end the horn.
TEST_F(PlayerTest, HornPressedAgainSoonAfterItsReleaseHoldsASteadyLevel)
{
    // A steady square wave, so that the level of every tenth of a second is the same.
    std::vector<std::int16_t> horn(80000);
    for (std::size_t i = 0; i < horn.size(); ++i) {
        // 25 samples at +10000 then 25 at -10000, so every 2205-sample window peaks at 10000.
        horn[i] = (i / 25) % 2 ? 10000 : -10000;
    }
    const QString path = writeSound(QStringLiteral("horn.wav"), horn);
    // The fewest tenths of a second of `samples`, from `from` on, that fall below the horn's level.
    auto quietWindows = [](const std::vector<std::int16_t>& samples, std::size_t from) {
        int quiet = 0;
        // 2205 samples are a tenth of a second at 22050 Hz; a trailing partial window is not
        // counted.
        for (std::size_t at = from; at + 2205 <= samples.size(); at += 2205) {
            int peak = 0;
            for (std::size_t i = at; i < at + 2205; ++i) {
                peak = std::max(peak, std::abs(int(samples[i])));
            }
            // A window counts as quiet when its peak falls below 95% of the horn's 10000.
            quiet += peak < 9500 ? 1 : 0;
        }
        return quiet;
    };
    // At 2.0 s the first pass through the 80000-sample file is still playing; by 8.0 s it has
    // looped.
    for (const double releasedAt : {2.0, 8.0}) {
        for (const double pressedAgainAfter : {0.1, 0.2, 0.3, 0.4, 0.5}) {
            SCOPED_TRACE(testing::Message() << "released at " << releasedAt << " s, pressed again "
                                            << pressedAgainAfter << " s later");
            // The seam belongs to the fixture and is shared by every round, so it is cleared for
            // each one.
            seam.kept.clear();
            AQPlayer player;
            ASSERT_TRUE(player.CreateQueueForFile(path));
            ASSERT_TRUE(player.StartQueue(false));
            play(releasedAt);
            const std::size_t releasedFrom = output->heard().size();
            player.setLooping(false);
            play(pressedAgainAfter);
            player.setLooping(true);
            player.setReenterLoop(true);
            play(4.0);
            ASSERT_TRUE(player.IsRunning()) << "the horn stopped although it was held";
            // Over the whole held time, from the release on, every tenth of a second is at the
            // horn's level, and so is the soundtrack.
            const auto& heard = output->heard();
            // At least four seconds, less one window, must have been heard since the release.
            ASSERT_GT(heard.size(), releasedFrom + 4 * 22050 - 2205);
            EXPECT_EQ(quietWindows(heard, releasedFrom), 0);
            EXPECT_EQ(quietWindows(seam.kept, 0), 0);
            // Released again, it fades out and ends as usual.
            player.setLooping(false);
            play(3.0);
            EXPECT_FALSE(player.IsRunning());
            EXPECT_EQ(output->heard().back(), 0);
            player.DisposeQueue(true);
            // The pointer is cleared because the output goes away with this round's player.
            output = nullptr;
        }
    }
}

TEST_F(PlayerTest, ReleasedSquirtSkipsItsLoopAndPlaysToTheEndWithoutFade)
{
    const auto squirt = indexed(50000);
    AQPlayer player;
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("quib_squirt_loop.wav"), squirt)));
    // Released before it starts, as if the button were let go at once.
    player.setLooping(false);
    ASSERT_TRUE(player.StartQueue(false));
    play(4.0);
    EXPECT_FALSE(player.IsRunning());
    const auto& heard = output->heard();
    // 50000 - (42895 - 28665) = 35770 samples: the stretch from 28665 to 42894 is skipped, and the
    // samples on either side of it join directly.
    ASSERT_EQ(heard.size(), std::size_t(50000 - (42895 - 28665)));
    EXPECT_EQ(heard[28664], squirt[28664]);
    EXPECT_EQ(heard[28665], squirt[42895]);
    EXPECT_EQ(heard.back(), squirt.back());
}

TEST_F(PlayerTest, ALoopHeldWhenItsSoundWasCutOffDoesNotCarryOver)
{
    AQPlayer player;
    ASSERT_TRUE(
        player.CreateQueueForFile(writeSound(QStringLiteral("quib_squirt_loop.wav"), indexed(50000))));
    ASSERT_TRUE(player.StartQueue(false));
    play(0.5);
    // Disposing while looping leaves looping() true, as the next line checks.
    player.DisposeQueue(true); // cut off while the button is still held
    ASSERT_TRUE(player.looping());
    const auto poke = indexed(12000);
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("quib_poke.wav"), poke)));
    // Creating a queue for another file does not carry the old looping state over.
    EXPECT_FALSE(player.looping());
    ASSERT_TRUE(player.StartQueue(false));
    play(2.0);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(output->heard(), poke);
}

TEST_F(PlayerTest, PauseAndResumeContinueWhereItStopped)
{
    const auto samples = indexed(60000);
    AQPlayer player;
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("long.wav"), samples)));
    ASSERT_TRUE(player.StartQueue(false));
    play(1.0);
    player.PauseQueue();
    const auto position = player.packetIndex();
    const auto heard = output->heard().size();
    play(1.0);
    EXPECT_EQ(output->heard().size(), heard);
    ASSERT_TRUE(player.StartQueue(true));
    // The pause keeps the read position, and StartQueue(true) resumes from it rather than from the
    // start.
    EXPECT_EQ(player.packetIndex(), position);
    play(3.0);
    // Over the pause, nothing was lost or repeated.
    EXPECT_EQ(output->heard(), samples);
}

TEST_F(PlayerTest, StopListensAgainWhenTheSoundAllowedIt)
{
    AQRecorder recorder;
    AQPlayer player;
    player.setRecorder(&recorder);
    player.setListenDuringPlayback(true);
    ASSERT_TRUE(player.CreateQueueForFile(writeSound(QStringLiteral("poke.wav"), indexed(30000))));
    ASSERT_TRUE(player.StartQueue(false));
    // Starting playback paused the recorder's listening.
    EXPECT_TRUE(recorder.listeningPaused());
    play(0.3);
    player.StopQueue();
    play(0.01);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(recorder.resumeCountdown(), 3);
    EXPECT_EQ(stopped, 1);
}

TEST(PlayerBufferSizes, FileBuffersAreClampedToSixteenKilobytes)
{
    int bytes = 0;
    int packets = 0;
    // 0.1 s of 2-byte samples is only a few thousand bytes, yet 16384 comes back, and packets are
    // bytes over 2: 16384 / 2 = 8192.
    AQPlayer::CalculateBytesForTime(AQRecorder::GetRecordingAudioFormat(), 2, 0.1, &bytes, &packets);
    EXPECT_EQ(bytes, 16384);
    EXPECT_EQ(packets, 8192);
    AQPlayer::CalculateBytesForTime(AQRecorder::GetRecordingAudioFormat(), 2, 5.0, &bytes, &packets);
    // Five seconds gives 65536, so long buffers are capped as well.
    EXPECT_EQ(bytes, 65536);
}
