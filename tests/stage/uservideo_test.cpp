// The user's own video on the news desk: the picker pauses the stage, a cancel resumes it, a
// movie is cut behind the overlay into frames the TV then loops, and a file that is not a movie
// costs the user nothing but an alert.

#include "platform/foundation/backgroundwork.h"
#include "platform/media/fake/fakemediapicker.h"
#include "platform/ui/alertview.h"
#include "stage/stageservices.h"
#include "stage/stagetest.h"
#include "stage/uservideocut.h"
#include "support/testclip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

extern "C" {
#include <libavutil/log.h>
}

namespace {

class UserVideoTest : public StageTest
{
  protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    void SetUp() override
    {
        StageTest::SetUp();
        launch();
        advance(6.0); // past the intro
        ASSERT_FALSE(stage()->animationsPaused());
    }
    void TearDown() override
    {
        for (platform::AlertView* a : platform::AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(0);
        }
        StageTest::TearDown();
    }
    // Lets the cut's thread finish and its reports reach the main thread.
    void waitForTheCut()
    {
        QElapsedTimer waited;
        waited.start();
        while ((platform::BackgroundWork::pending() > 0 || stage()->userVideo().isCuttingVideo()) &&
               waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        advance(0.05);
    }
    void pick(const std::optional<QString>& file)
    {
        stage()->toggleGalleryBubble();
        ASSERT_TRUE(picker.isUp());
        EXPECT_TRUE(stage()->animationsPaused());
        ASSERT_TRUE(picker.choose(file));
        advance(0.05);
    }
    // The alerts that say a cut failed (the stage may show others: no microphone here).
    static int failureAlerts()
    {
        const auto alerts = platform::AlertView::visibleAlerts();
        return int(std::count_if(alerts.begin(), alerts.end(),
                                 [](const auto* a) { return a->title() == "Video converting failed"; }));
    }
    QString clip(const QString& name, int w, int h)
    {
        const QString path = homeDir() + '/' + name;
        EXPECT_TRUE(testclip::make(path, w, h, 8));
        return path;
    }

    platform::FakeMediaPicker picker;
    platform::ScopedShared<platform::MediaPicker> pickerScope{picker};
};

TEST_F(UserVideoTest, CancelResumesTheStageAndRestartsTheAdClock)
{
    stage()->services().fullScreenAdInit(true);
    const double started = stage()->services().fullScreenAdsTime();
    advance(3.0);
    pick(std::nullopt);
    EXPECT_FALSE(stage()->animationsPaused());
    EXPECT_GT(stage()->services().fullScreenAdsTime(), started);
    EXPECT_EQ(stage()->getNewsVideoTypeStr(), "AD");
    EXPECT_EQ(lastArgs("LoadVideo").value("source").toString(), "gallery");
}

TEST_F(UserVideoTest, APickedMovieBecomesTheTvsFramesBehindTheOverlay)
{
    const QString movie = clip("holiday.mp4", 640, 480);
    pick(movie);
    // The overlay covers the stage while the cut runs; the stage stays paused.
    EXPECT_TRUE(stage()->animationsPaused());
    waitForTheCut();
    EXPECT_EQ(stage()->userVideo().promoProgress(), nullptr);
    EXPECT_FALSE(stage()->animationsPaused());
    const QStringList frames = stage()->userVideo().videoAdAnimationImages();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames, UserVideoCut::frameFiles(UserVideoCut::userPickedVideoPath()));
    EXPECT_TRUE(frames.first().startsWith(homeDir())) << frames.first().toStdString();
    EXPECT_EQ(QImage(frames.first()).size(), UserVideoCut::frameSize());
    EXPECT_EQ(stage()->getNewsVideoTypeStr(), "FILE");
    EXPECT_EQ(failureAlerts(), 0);
}

// A file that is not a movie: an alert, and the video the user had stays on the TV.
TEST_F(UserVideoTest, AFileThatIsNotAMovieKeepsTheVideoThereWas)
{
    pick(clip("first.mp4", 320, 240));
    waitForTheCut();
    const QStringList before = stage()->userVideo().videoAdAnimationImages();
    ASSERT_FALSE(before.isEmpty());

    const QString text = homeDir() + "/letter.mp4";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dear news desk, this is no movie.");
    f.close();
    pick(text);
    waitForTheCut();

    EXPECT_EQ(failureAlerts(), 1);
    EXPECT_EQ(stage()->userVideo().videoAdAnimationImages(), before);
    for (const QString& frame : before) {
        EXPECT_FALSE(QImage(frame).isNull()) << frame.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(UserVideoCut::cutFolderPath()));
    EXPECT_FALSE(stage()->animationsPaused());
    EXPECT_EQ(stage()->getNewsVideoTypeStr(), "FILE");
}

TEST_F(UserVideoTest, ProgressCountsTwiceTheFramesAndNeverDividesByZero)
{
    ProgressViewController overlay(100, nullptr);
    overlay.updateProgress(50);
    EXPECT_DOUBLE_EQ(overlay.progress(), 0.5);
    overlay.updateFrameCount(0);
    EXPECT_EQ(overlay.frames(), 100);
    overlay.updateFrameCount(-3);
    EXPECT_EQ(overlay.frames(), 100);
    overlay.updateFrameCount(40);
    EXPECT_EQ(overlay.frames(), 80);
    overlay.updateProgress(60);
    EXPECT_DOUBLE_EQ(overlay.progress(), 0.75);
    overlay.updateProgress(500);
    EXPECT_DOUBLE_EQ(overlay.progress(), 1.0);
    overlay.updateProgress(-5);
    EXPECT_DOUBLE_EQ(overlay.progress(), 0.0);
    EXPECT_EQ(overlay.label()->text(), "Preparing video, please wait.");
}

} // namespace
