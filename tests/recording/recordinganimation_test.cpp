// The replay of a recorded show: base pictures through the frame clock once the sound has
// started, overlays on their own views, and the end of the replay.

#include "recording/recordinganimation.h"

#include "platform/ui/imageview.h"
#include "recording/animrecording.h"
#include "support/virtualtime.h"

#include <gtest/gtest.h>

namespace {

class RecordingAnimationTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        makeFrames("show", 25);
        frames = SoundAnimation::getImagesFromFolder("show", "jpg");
        ASSERT_EQ(frames.size(), 25);
        view = std::make_unique<platform::ImageView>();
        view->setGeometry(0, 0, 1024, 768);
        rec = std::make_unique<AnimRecording>();
    }
    void TearDown() override
    {
        replay.reset();
        view.reset();
        rec.reset();
        VirtualTimeTest::TearDown();
    }

    // 3.5 s of show: base picture i in frame i (the last one held), layer 5 showing picture 3
    // at (100, 50) from frame 10 and hidden from frame 30.
    void recordShow()
    {
        rec->startRecording();
        const double s = now();
        for (int i = 0; i < 35; ++i) {
            clock->set(s + 0.1 * i + 0.01);
            rec->addImage(frames[std::min(i, 24)]);
            if (i == 10) {
                rec->addImage(frames[3], 5, QPointF(100, 50), 0.6f);
            } else if (i == 30) {
                rec->addImage(QString(), 5, QPointF(100, 50), 1.0f);
            }
        }
        clock->set(s + 3.5);
        rec->stopRecording();
        ASSERT_EQ(rec->imagePaths().size(), 50u);
    }
    // Starts the replay as the stage does: the clock then waits for the sound.
    void startReplay()
    {
        replay = std::make_unique<RecordingAnimation>(rec.get());
        replay->play(view.get());
        replay->setWaitingForSoundSync(true);
    }
    [[nodiscard]] platform::ImageView* overlay() const
    {
        const auto& views = replay->layerViews();
        const auto it = views.find("5");
        return it == views.end() ? nullptr : it->second.data();
    }

    QStringList frames;
    std::unique_ptr<platform::ImageView> view;
    std::unique_ptr<AnimRecording> rec;
    std::unique_ptr<RecordingAnimation> replay;
};

TEST_F(RecordingAnimationTest, PlaysOneFramePerTenthOnceTheSoundStartsWithOverlaysInTheirFramesOnly)
{
    recordShow();
    startReplay();
    EXPECT_EQ(replay->imagesFolderName(), "Zorb_Recording");
    EXPECT_EQ(replay->layerViews().size(), 2u); // every layer's view exists from the start
    advance(1.0);
    EXPECT_EQ(replay->totalFramesPlayed(), 1) << "the clock waits for the sound";

    replay->doSoundSyncWithTimeInterval(now());
    for (int frame = 1; frame < 50; ++frame) {
        advance(0.1);
        SCOPED_TRACE(frame);
        ASSERT_EQ(replay->totalFramesPlayed(), frame + 1);
        EXPECT_EQ(frameIndexOf(view->image()), std::min(frame, 24));
        ASSERT_NE(overlay(), nullptr);
        const bool shown = frame >= 10 && frame < 30;
        EXPECT_EQ(overlay()->isVisibleTo(view.get()), shown);
        if (shown) {
            EXPECT_EQ(overlay()->geometry(), QRect(100, 50, 16, 12));
            EXPECT_EQ(frameIndexOf(overlay()->image()), 3);
        }
    }
    advance(0.3);
    EXPECT_TRUE(replay->animationFinished());
    EXPECT_TRUE(replay->layerViews().empty());
    EXPECT_TRUE(view->findChildren<platform::ImageView*>().isEmpty());
}

TEST_F(RecordingAnimationTest, ALateClockStillAppliesTheOverlayChangesOfTheFramesItSkips)
{
    recordShow();
    startReplay();
    replay->doSoundSyncWithTimeInterval(now());
    advance(0.8); // frame 8
    ASSERT_FALSE(overlay()->isVisibleTo(view.get()));
    advance(0.5, 0.5); // one late tick: frames 9 to 13 are due at once
    EXPECT_EQ(frameIndexOf(view->image()), 13);
    EXPECT_TRUE(overlay()->isVisibleTo(view.get()));
    advance(2.0, 2.0); // straight past frame 30
    EXPECT_FALSE(overlay()->isVisibleTo(view.get()));
}

TEST_F(RecordingAnimationTest, StoppingEarlyRemovesTheOverlaysAndTheNextReplayMakesThemAgain)
{
    recordShow();
    startReplay();
    replay->doSoundSyncWithTimeInterval(now());
    advance(1.5);
    ASSERT_TRUE(overlay()->isVisibleTo(view.get()));
    replay->setAnimationPaused(true);
    replay->hideAllLayerViews();
    EXPECT_TRUE(view->findChildren<platform::ImageView*>().isEmpty());

    replay->play(view.get());
    EXPECT_EQ(replay->layerViews().size(), 2u);
    EXPECT_EQ(replay->totalFramesPlayed(), 1);
}

TEST_F(RecordingAnimationTest, AnEmptyFrameListEndsAfterOneTick)
{
    startReplay();
    replay->doSoundSyncWithTimeInterval(now());
    advance(0.2);
    EXPECT_TRUE(replay->animationFinished());
}

} // namespace
