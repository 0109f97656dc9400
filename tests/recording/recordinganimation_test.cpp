// The replay of a recorded show: base pictures through the frame clock once the sound has
// started, overlays on their own views, and the end of the replay.

#include "recording/recordinganimation.h"

#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "recording/animrecording.h"
#include "support/testpictures.h"
#include "support/virtualtime.h"

#include <QFile>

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

// A TV frame is replayed where the TV showed it, fitted into the TV's box as the TV fits it,
// however large the frame itself: not at its own size over the whole stage.
TEST_F(RecordingAnimationTest, AFrameShownInABoxIsReplayedFittedIntoThatBox)
{
    const QString huge = bundleDir() + "/huge.jpg";
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(oneColourJpeg(4000, QColor(30, 200, 40)));
    }
    const QRectF tv(314, 518, 404, 228);
    rec->startRecording();
    const double s = now();
    for (int i = 0; i < 10; ++i) {
        clock->set(s + 0.1 * i + 0.01);
        rec->addImage(frames[i]);
        rec->addImageInBox(huge, 44, tv, 1.0, 0.0);
    }
    clock->set(s + 0.95);
    rec->stopRecording();
    startReplay();
    replay->doSoundSyncWithTimeInterval(now());
    advance(0.5);
    const auto it = replay->layerViews().find("44");
    ASSERT_NE(it, replay->layerViews().end());
    platform::ImageView* shown = it->second.data();
    ASSERT_TRUE(shown->isVisibleTo(view.get()));
    EXPECT_EQ(shown->geometry(), tv.toRect());
    EXPECT_EQ(shown->contentMode(), platform::ImageView::ContentMode::AspectFit);
    ASSERT_FALSE(shown->image().isNull());
    EXPECT_LE(shown->image().width(), 1024) << "decoded no larger than the stage needs";
    const QColor centre = shown->image().pixelColor(shown->image().width() / 2, shown->image().height() / 2);
    EXPECT_NEAR(centre.green(), 200, 10);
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

// On the retina phone a picture holds two pixels to the point: an overlay recorded without a box
// is replayed at its size in points, as the stage shows it, not at its pixels taken for points.
TEST_F(RecordingAnimationTest, OnTheRetinaPhoneAPictureWithoutABoxIsReplayedAtItsSizeInPoints)
{
    platform::Device::setKind(platform::DeviceKind::PhoneRetina);
    (void)SoundAnimation::getAnimationsFolder(); // the stage's pictures are retina ones from now on
    const QString overlayPath = bundleDir() + "/badge.jpg";
    QImage badge(32, 24, QImage::Format_RGB32);
    badge.fill(QColor(30, 0, 0));
    ASSERT_TRUE(badge.save(overlayPath, "JPG", 100));
    rec->startRecording();
    const double s = now();
    for (int i = 0; i < 10; ++i) {
        clock->set(s + 0.1 * i + 0.01);
        rec->addImage(frames[i]);
        rec->addImage(overlayPath, 5, QPointF(100, 50), 1.0f);
    }
    clock->set(s + 0.95);
    rec->stopRecording();
    startReplay();
    replay->doSoundSyncWithTimeInterval(now());
    advance(0.5);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(overlay()->isVisibleTo(view.get()));
    EXPECT_EQ(overlay()->geometry(), QRect(100, 50, 16, 12));
    platform::Device::setKind(platform::DeviceKind::Tablet);
}
