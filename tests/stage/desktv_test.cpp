// The TV on the news desk, on the virtual clock: where it sits, when it plays, pauses, hides and
// comes back with the stage, that it goes into a recording at its own layer, and that once the
// user has cut a video of their own every rebuild of the TV shows it.

#include "ads/ksxvideoadcontroller.h"
#include "ads/videoadanimatedview.h"
#include "platform/foundation/backgroundwork.h"
#include "platform/media/fake/fakemediapicker.h"
#include "recording/animrecording.h"
#include "stage/stagelayout.h"
#include "stage/stagetest.h"
#include "support/testclip.h"

#include <QCoreApplication>
#include <QElapsedTimer>

extern "C" {
#include <libavutil/log.h>
}

namespace {

class DeskTvTest : public StageTest
{
  protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    void SetUp() override
    {
        StageTest::SetUp();
        // The clips (and the intro clip's frames) are the process's: each test has its own.
        adsScope.emplace(std::make_unique<KsxVideoAdController>());
        makeFrames("newsIntro", 10);
        makeFrames("quib_dorv_fight", 6);
        makeFrames("technical_difficulties", 5);
        makeFrames("snow_noise", 3);
        makeSound("quib_dorv_fight");
        makeSound("technical_difficulties");
        traceStarts();
        launch();
    }
    void TearDown() override
    {
        StageTest::TearDown();
        adsScope.reset();
    }
    VideoAdAnimatedView* tv() { return stage()->tv().view(); }
    bool tvPlays()
    {
        return tv() && tv()->isVisible() && tv()->currentAnimation() &&
               !tv()->currentAnimation()->animationPaused();
    }
    // Cuts a short movie of the user's through the picker and lets the cut finish.
    void cutAVideo()
    {
        const QString movie = homeDir() + "/mine.mp4";
        ASSERT_TRUE(testclip::make(movie, 320, 240, 12));
        stage()->toggleGalleryBubble();
        ASSERT_TRUE(picker.choose(movie));
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            advance(0.01);
        } while ((platform::BackgroundWork::pending() > 0 || stage()->userVideo().isCuttingVideo()) &&
                 waited.elapsed() < 60000);
        ASSERT_FALSE(stage()->userVideo().videoAdAnimationImages().isEmpty());
    }
    std::optional<platform::ScopedShared<KsxVideoAdController>> adsScope;
    platform::FakeMediaPicker picker;
    platform::ScopedShared<platform::MediaPicker> pickerScope{picker};
};

TEST_F(DeskTvTest, TheTvComesOnWithTheNewsAfterTheIntroInAdMode)
{
    // The intro has the stage to itself.
    advance(1.0);
    EXPECT_FALSE(tvPlays());
    advance(5.0);
    ASSERT_TRUE(tvPlays());
    EXPECT_EQ(tv()->geometry(), StageLayout::current().tv);
    EXPECT_EQ(tv()->layerIndex(), VellumcastViewController::kPromoAdLayer);
    EXPECT_FALSE(tv()->isUserVideoMode());
    EXPECT_EQ(stage()->getNewsVideoTypeStr(), "AD");
    // Its first clip is the intro clip.
    EXPECT_EQ(tv()->currentAnimation()->imagesFolderName(), "newsIntro");
}

TEST_F(DeskTvTest, PauseFreezesTheTvAndResumeBringsItBack)
{
    advance(6.0);
    ASSERT_TRUE(tvPlays());
    stage()->pauseAnimations();
    EXPECT_TRUE(tv()->currentAnimation()->animationPaused());
    stage()->resumeAnimations();
    advance(0.2);
    EXPECT_TRUE(tvPlays());
}

TEST_F(DeskTvTest, TheFightTakesTheTvAwayUntilTheNewsIsBack)
{
    advance(6.0);
    stage()->startFighting();
    advance(0.1);
    EXPECT_TRUE(tvPlays()); // the fight itself plays in front of the TV
    advance(1.0);           // the fight (6 frames) is over: technical difficulties
    EXPECT_FALSE(tvPlays());
    advance(3.0); // and over they are
    EXPECT_TRUE(tvPlays());
}

TEST_F(DeskTvTest, TheReplayHidesTheTvAndItsEndShowsItAgain)
{
    advance(6.0);
    stage()->toggleRecording();
    advance(2.0);
    stage()->stopAnimationRecording(false);
    stage()->startAnimationReplay();
    ASSERT_TRUE(tv());
    EXPECT_FALSE(tv()->isVisible());
    stage()->stopAnimationReplay();
    EXPECT_TRUE(tv()->isVisible());
}

TEST_F(DeskTvTest, TheTvIsRecordedAtItsOwnLayer)
{
    advance(6.0);
    stage()->toggleRecording();
    advance(2.0);
    stage()->stopAnimationRecording(false);
    auto* layer =
        AnimRecording::sharedRecording()->getAnimationLayer(VellumcastViewController::kPromoAdLayer, false);
    ASSERT_NE(layer, nullptr);
    ASSERT_GE(layer->size(), 10u);
    EXPECT_EQ(layer->front().imagePosition, QPointF(StageLayout::current().tv.topLeft()));
    EXPECT_TRUE(layer->front().imagePath.value_or(QString()).contains("newsIntro"));
}

TEST_F(DeskTvTest, AfterAUserVideoEveryRebuildShowsIt)
{
    advance(6.0);
    cutAVideo();
    advance(0.1);
    ASSERT_TRUE(tvPlays());
    EXPECT_TRUE(tv()->isUserVideoMode());
    EXPECT_EQ(tv()->currentAnimation()->images(), stage()->userVideo().videoAdAnimationImages());

    stage()->pauseAnimations();
    stage()->resumeAnimations();
    advance(0.1);
    EXPECT_TRUE(tv()->isUserVideoMode());
    stage()->startFighting();
    advance(5.0);
    ASSERT_TRUE(tvPlays());
    EXPECT_TRUE(tv()->isUserVideoMode());
    EXPECT_EQ(stage()->getNewsVideoTypeStr(), "FILE");
}

} // namespace
