// The recording model on the virtual clock: the frame list's length and sound, which event each
// frame shows, the listening cuts, pre-recording sound and the sound buffer's bounds.

#include "recording/animrecording.h"

#include "engine/soundanimation.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

class AnimRecordingTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        SoundAnimation::setAnimationStartImagePath(QStringLiteral("/bundle/rest.jpg"));
        rec = std::make_unique<AnimRecording>();
    }
    void TearDown() override
    {
        rec.reset();
        VirtualTimeTest::TearDown();
    }

    // Starts a recording, runs `body` with the start time, and stops `length` seconds after
    // the start.
    void record(double length, const std::function<void(double start)>& body = {})
    {
        rec->startRecording();
        const double start = now();
        if (body) {
            body(start);
        }
        clock->set(start + length);
        rec->stopRecording();
    }
    // Adds a base-layer picture at `t` seconds of wall time after `start`.
    void baseAt(double start, double t, const QString& path)
    {
        clock->set(start + t);
        rec->addImage(path);
    }
    void layerAt(double start, double t, int layer, const QString& path)
    {
        clock->set(start + t);
        rec->addImage(path, layer, QPointF(10, 20), 0.5f);
    }
    // The base picture of every frame.
    QStringList bases() const
    {
        QStringList out;
        for (const auto& f : rec->imagePaths()) {
            out << f.baseImagePath();
        }
        return out;
    }
    // What `layer` shows in each frame: its path, "-" when hidden, "" when absent.
    QStringList layerShown(int layer) const
    {
        QStringList out;
        for (const auto& f : rec->imagePaths()) {
            QString shown;
            for (const auto& e : f.layeredImages()) {
                if (e.layerIndex == layer) {
                    shown = e.imagePath.value_or(QStringLiteral("-"));
                }
            }
            out << shown;
        }
        return out;
    }

    std::unique_ptr<AnimRecording> rec;
};

TEST_F(AnimRecordingTest, FrameCountIsWholeSecondsPastTheTimelineWithTwoThousandTwoHundredFiveSamplesEach)
{
    struct Case
    {
        double seconds;
        int frames;
    };
    const Case cases[] = {{0.0, 10},   {0.05, 10},   {4.9, 60},   {12.0, 130}, {12.3, 130},
                          {12.4, 140}, {12.95, 140}, {45.0, 460}, {45.4, 470}, {45.9, 470}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        record(c.seconds);
        EXPECT_EQ(int(rec->imagePaths().size()), c.frames);
        EXPECT_EQ(rec->currentAudioFrame(), c.frames * 2205);
        EXPECT_TRUE(rec->isAnimationReplay());
        EXPECT_FALSE(rec->isRecording());
    }
}

TEST_F(AnimRecordingTest, AShowWithoutBasePicturesShowsTheRestPictureInEveryFrame)
{
    record(2.0);
    EXPECT_EQ(bases().size(), 30);
    EXPECT_EQ(bases().count(QStringLiteral("/bundle/rest.jpg")), 30);
}

TEST_F(AnimRecordingTest, EachFrameShowsTheLatestEventDueByThenAndALaterEventOfTheSameFrameWins)
{
    record(3.0, [&](double s) {
        baseAt(s, 0.05, "a");
        baseAt(s, 0.25, "b");
        baseAt(s, 0.71, "c1");
        baseAt(s, 0.75, "c2"); // same frame as c1: added later, wins
        layerAt(s, 1.0, 5, "o1");
        layerAt(s, 1.5, 5, QString()); // hidden from frame 15 on
        layerAt(s, 2.2, 5, "o2");
    });
    const QStringList b = bases();
    ASSERT_EQ(b.size(), 40);
    EXPECT_EQ(b.mid(0, 2), QStringList({"a", "a"}));
    EXPECT_EQ(b.mid(2, 5), QStringList(5, "b"));
    EXPECT_EQ(b.mid(7, 33), QStringList(33, "c2"));

    const QStringList o = layerShown(5);
    EXPECT_EQ(o.mid(0, 10), QStringList(10, ""));
    EXPECT_EQ(o.mid(10, 5), QStringList(5, "o1"));
    EXPECT_EQ(o.mid(15, 7), QStringList(7, "-"));
    EXPECT_EQ(o.mid(22, 18), QStringList(18, "o2"));

    // Only frames with a shown overlay need composing; the overlay keeps its place and opacity.
    EXPECT_FALSE(rec->imagePaths()[9].hasLayers());
    EXPECT_TRUE(rec->imagePaths()[10].hasLayers());
    EXPECT_FALSE(rec->imagePaths()[16].hasLayers());
    const AnimRecordingImage& e = rec->imagePaths()[10].layeredImages().front();
    EXPECT_EQ(e.imagePosition, QPointF(10, 20));
    EXPECT_FLOAT_EQ(e.imageOpacity, 0.5f);
}

TEST_F(AnimRecordingTest, OverlaysComeInLayerOrderAndAnOverlayWithoutCorrectionSticksToTheLatestBaseFrame)
{
    record(1.0, [&](double s) {
        baseAt(s, 0.0, "base");
        clock->set(s + 0.3);
        rec->addImage("late-base", 0.2); // corrected to 0.5 s
        clock->set(s + 0.9);
        rec->addImage("pinned", 1000, QPointF(), 1.0f, std::nan(""));
        rec->addImage("l20", 20, QPointF(), 1.0f);
        rec->addImage("l3", 3, QPointF(), 1.0f);
    });
    EXPECT_EQ(rec->getLayersKeys(), QStringList({"0", "3", "20", "1000"}));
    EXPECT_EQ(bases().indexOf("late-base"), 5);
    EXPECT_EQ(layerShown(1000).indexOf("pinned"), 5);
    QStringList order;
    for (const auto& e : rec->imagePaths()[9].layeredImages()) {
        order << *e.imagePath;
    }
    EXPECT_EQ(order, QStringList({"l3", "l20", "pinned"}));
}

TEST_F(AnimRecordingTest, ListeningIsCutFromTheTimelineWhileIndependentLayersKeepTheirOwnClock)
{
    rec->setFfLayersTimeStampsWhenListening(true);
    rec->startRecording();
    const double s = now();
    layerAt(s, 1.0, 1000, "tv0");
    layerAt(s, 1.0, 7, "linked0");
    clock->set(s + 5.0);
    rec->markListeningStart();
    clock->set(s + 8.0);
    rec->markListeningStop();
    EXPECT_NEAR(rec->recordingTime(), 5.0, 1e-6);

    baseAt(s, 8.5, "answer");
    layerAt(s, 8.5, 1000, "tv1");
    layerAt(s, 8.5, 7, "linked1");
    const auto* tv = rec->getAnimationLayer(1000, false);
    const auto* linked = rec->getAnimationLayer(7, false);
    EXPECT_NEAR(rec->getAnimationLayer(0, false)->back().time, 5.5, 1e-6);
    EXPECT_NEAR(linked->back().time, 5.5, 1e-6);
    EXPECT_NEAR(tv->back().time, 8.5, 1e-6);

    // Hiding the layer still carries the shift; its next picture starts a fresh clock.
    layerAt(s, 9.0, 1000, QString());
    EXPECT_NEAR(tv->back().time, 9.0, 1e-6);
    layerAt(s, 9.5, 1000, "tv2");
    EXPECT_NEAR(tv->back().time, 6.5, 1e-6);

    // A second span shifts it again: 3 s of its own time after its fresh start.
    clock->set(s + 10.0);
    rec->markListeningStart();
    clock->set(s + 12.0);
    rec->markListeningStop();
    layerAt(s, 12.5, 1000, "tv3");
    EXPECT_NEAR(tv->back().time, 9.5, 1e-6);
    EXPECT_NEAR(rec->recordingTime(), 7.5, 1e-6);

    // Without the setting every layer follows the cut timeline.
    rec->startRecording();
    rec->setFfLayersTimeStampsWhenListening(false);
    const double s2 = now();
    layerAt(s2, 0.5, 1000, "tv");
    clock->set(s2 + 1.0);
    rec->markListeningStart();
    clock->set(s2 + 4.0);
    rec->markListeningStop();
    layerAt(s2, 4.5, 1000, "tv");
    EXPECT_NEAR(rec->getAnimationLayer(1000, false)->back().time, 1.5, 1e-6);
}

TEST_F(AnimRecordingTest, ImageEventsOutsideARunningUnpausedRecordingAreIgnored)
{
    rec->addImage("before");
    rec->startRecording();
    rec->addImage(QString()); // a missing base picture is no event
    rec->setRecordingPaused(true);
    rec->addImage("paused");
    rec->setRecordingPaused(false);
    EXPECT_EQ(rec->getAnimationLayer(0, false), nullptr);
    rec->addImage("kept");
    rec->stopRecording();
    rec->addImage("after");
    EXPECT_EQ(rec->getAnimationLayer(0, false)->size(), 1u);
}

TEST_F(AnimRecordingTest, APauseIsCutLikeListeningAndAStopLiftsIt)
{
    rec->startRecording();
    const double s = now();
    clock->set(s + 2.0);
    rec->setRecordingPaused(true);
    clock->set(s + 5.0);
    rec->markRecordingStop();
    EXPECT_FALSE(rec->recordingPaused());
    EXPECT_NEAR(rec->recordingTime(), 2.0, 1e-6);
}

// Samples numbered 1, 2, 3... so that a moved stretch can be recognised.
std::vector<std::int16_t> ramp(int count, int first = 1)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out[std::size_t(i)] = std::int16_t((first + i) % 30000);
    }
    return out;
}

TEST_F(AnimRecordingTest, SoundPlayingBeforeTheStartKeepsOnlyThePartStillToBeHeard)
{
    // The player queues 3 s of a sound; 2 s of it are heard before the record button.
    const auto sound = ramp(3 * 22050);
    EXPECT_EQ(rec->addAudio(sound.data(), int(sound.size())), int(sound.size()));
    EXPECT_TRUE(rec->didAddSoundWhileNotRecording());
    advance(2.0);
    rec->startRecording();
    EXPECT_EQ(rec->currentAudioFrame(), 22050);
    std::vector<std::int16_t> head(22050 + 10);
    ASSERT_EQ(rec->readAudioFromBuffer(head.data(), 0, int(head.size())), 22050);
    EXPECT_EQ(head[0], sound[44100]);
    EXPECT_EQ(head[22049], sound[66149]);
    EXPECT_EQ(rec->audioBuffer()[22050], 0);
    EXPECT_FALSE(rec->didAddSoundWhileNotRecording());

    // Nothing played before: the show starts silent.
    rec->stopRecording();
    rec->reInitForNewRecording();
    rec->startRecording();
    EXPECT_EQ(rec->currentAudioFrame(), 0);
}

TEST_F(AnimRecordingTest, ThePlayersStartDropsWhatItHadQueuedButNobodyHeard)
{
    rec->startRecording();
    const auto sound = ramp(3 * 22050);
    rec->addAudio(sound.data(), int(sound.size()));
    advance(1.0);
    rec->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(rec->currentAudioFrame(), 22050);
    EXPECT_EQ(rec->audioBuffer()[22049], sound[22049]);
    EXPECT_EQ(rec->audioBuffer()[22050], 0);
    EXPECT_EQ(rec->audioBuffer()[66149], 0);

    // Between shows a new playback forgets the previous one's sound.
    rec->stopRecording();
    rec->reInitForNewRecording();
    rec->addAudio(sound.data(), 100);
    rec->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(rec->currentAudioFrame(), 0);
    EXPECT_FALSE(rec->didAddSoundWhileNotRecording());
}

TEST_F(AnimRecordingTest, AStoppedShowOrItsReplayTakesNoSoundAndReadsEndAtTheSoundtrack)
{
    record(1.0);
    const auto sound = ramp(2205);
    EXPECT_EQ(rec->addAudio(sound.data(), 2205), 0);
    std::vector<std::int16_t> out(100);
    EXPECT_EQ(rec->readAudioFromBuffer(out.data(), 44100, 100), 0);
    EXPECT_EQ(rec->readAudioFromBuffer(out.data(), 44050, 100), 50);
    EXPECT_EQ(rec->readAudioFromBuffer(out.data(), 0, -5), 0);
    rec->reInitForNewRecording();
    EXPECT_EQ(rec->addAudio(sound.data(), 2205), 2205);
}

TEST_F(AnimRecordingTest, TheBufferTakesOnlyWhatFitsAndALongTimelineStaysInsideIt)
{
    rec->startRecording();
    const double s = now();
    // 45.5 s of show with its sound, one 0.1 s buffer at a time.
    const auto buffer = ramp(2205);
    for (int i = 0; i < 455; ++i) {
        clock->set(s + 0.1 * i);
        rec->addAudio(buffer.data(), 2205);
        rec->addImage(QStringLiteral("f%1").arg(i));
    }
    // A long utterance's voice copied in at its mark can fill the buffer: the call that
    // crosses the capacity takes only what fits.
    const auto big = ramp(800000);
    EXPECT_EQ(rec->addAudio(big.data(), int(big.size())), 1168650 - 455 * 2205);
    EXPECT_EQ(rec->addAudio(big.data(), 10), 0);
    clock->set(s + 45.5);
    rec->markRecordingStop();
    // Up to 15 s of buffered talk appended a frame at a time after the stop: the timeline
    // reaches 60.5 s, past what the sound buffer holds.
    for (int i = 0; i < 150; ++i) {
        rec->seekRecordingOneFrameForward();
        rec->addImage(QStringLiteral("talk%1").arg(i));
    }
    EXPECT_NEAR(rec->recordingTime(), 60.5, 1e-5);
    rec->stopRecording();

    EXPECT_EQ(int(rec->imagePaths().size()), AnimRecording::kMaxFrames);
    EXPECT_EQ(AnimRecording::kMaxFrames, 530);
    EXPECT_LE(rec->currentAudioFrame(), AnimRecording::kNumberOfFramesMax);
    std::vector<std::int16_t> out(22050);
    int total = 0;
    for (unsigned long at = 0;; at += 22050) {
        const int n = rec->readAudioFromBuffer(out.data(), at, 22050);
        if (n == 0) {
            break;
        }
        total += n;
    }
    EXPECT_EQ(total, 530 * 2205);
}

} // namespace
