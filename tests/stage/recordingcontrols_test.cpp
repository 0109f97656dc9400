// The record button on the news desk, on the virtual clock: the countdown and the 45-second
// limit, the duration logged, the share menu's buttons, the replay, and presses at awkward
// moments always ending in a stopped recording with its menu, or in nothing started.

#include "engine/recordingseam.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "recording/animrecording.h"
#include "recording/preshare.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "support/launchfixture.h"

#include <QLabel>

namespace {

class RecordingControlsTest : public LaunchTest
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        // The desk with the program's own art, past its intro.
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
        launch();
        advance(1.0);
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0);
        }
        advance(6.0);
        vc = delegate->getMainViewController();
        ASSERT_NE(vc, nullptr);
    }
    // Starts a recording and moves to `seconds` of it (no microphone: nothing is cut).
    void recordFor(double seconds)
    {
        vc->toggleRecording();
        ASSERT_TRUE(recording.isRecording());
        advance(seconds, 0.05);
    }
    [[nodiscard]] QStringList durationsLogged() const
    {
        QStringList out;
        for (const auto& [name, args] : events) {
            if (name == "VideoRecording") {
                out << args.value("duration").toString();
            }
        }
        return out;
    }

    AnimRecording recording;
    platform::ScopedShared<RecordingSeam> seamScope{recording};
    platform::ScopedShared<AnimRecording> installed{recording};
    EchopalViewController* vc = nullptr;
};

TEST_F(RecordingControlsTest, TheCountdownShowsTheSecondsLeftAndTheLimitStopsTheShowWithItsMenu)
{
    recordFor(34.9);
    EXPECT_EQ(vc->countDownLabel()->text(), "");
    advance(0.1, 0.05); // the check at 35.0 s
    EXPECT_EQ(vc->countDownLabel()->text(), "10");
    advance(9.5, 0.05); // the check at 44.5 s
    EXPECT_EQ(vc->countDownLabel()->text(), "1");
    // A check that comes late still counts what is left, rounded up.
    clock->advance(0.1);
    ASSERT_NEAR(recording.recordingTime(), 44.6, 1e-6);
    vc->animationRecordingLoop();
    EXPECT_EQ(vc->countDownLabel()->text(), "1");
    EXPECT_TRUE(recording.isRecording());
    // The 45.0 s check stops the show and opens the menu.
    clock->advance(0.4);
    vc->animationRecordingLoop();
    EXPECT_FALSE(recording.isRecording());
    EXPECT_EQ(recording.imagePaths().size(), 460u);
    ASSERT_NE(vc->preshare(), nullptr);
    EXPECT_TRUE(vc->animationsPaused());
    EXPECT_EQ(durationsLogged(), QStringList({"45-50"}));
    EXPECT_EQ(vc->countDownLabel()->text(), "");
}

// The ring around the record button stays up through both blink pictures of a recording, and
// goes with its stop.
TEST_F(RecordingControlsTest, TheRecordButtonShowsSteadilyThatItRecords)
{
    auto* mark = vc->view()->findChild<QWidget*>("recordingMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    recordFor(0.1);
    for (int check = 0; check < 4; ++check) {
        EXPECT_TRUE(mark->isVisible()) << "check " << check;
        advance(0.5, 0.05);
    }
    vc->toggleRecording();
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(RecordingControlsTest, TheDurationIsLoggedInFiveSecondBucketsAndAnEmptyShowLogsNothing)
{
    struct Case
    {
        double seconds;
        QStringList logged;
    };
    const Case cases[] = {{0.0, {}}, {4.9, {"0-5"}}, {12.3, {"10-15"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        events.clear();
        recordFor(c.seconds);
        vc->toggleRecording();
        EXPECT_FALSE(recording.isRecording());
        EXPECT_EQ(durationsLogged(), c.logged);
        ASSERT_NE(vc->preshare(), nullptr);
        vc->preshareSelectedButton(Preshare::TagClose);
        advance(0.2);
        EXPECT_FALSE(vc->animationsPaused());
    }
}

TEST_F(RecordingControlsTest, ThePlayButtonReplaysAndTheRecordButtonEndsTheReplayWithTheMenuBack)
{
    recordFor(3.0);
    vc->toggleRecording();
    ASSERT_NE(vc->preshare(), nullptr);
    vc->preshareSelectedButton(Preshare::TagPlay);
    EXPECT_EQ(vc->preshare(), nullptr);
    EXPECT_TRUE(vc->isAnimationsReplayInProgress());
    EXPECT_EQ(lastArgs("ShareMenuClicked").value("video").toString(), "play");
    advance(1.0);
    vc->toggleRecording();
    EXPECT_FALSE(vc->isAnimationsReplayInProgress());
    EXPECT_FALSE(recording.isRecording()) << "the press ends the replay, it does not record";
    ASSERT_NE(vc->preshare(), nullptr);

    // Played to its end, the replay brings the menu back by itself.
    vc->preshareSelectedButton(Preshare::TagPlay);
    advance(5.0);
    EXPECT_FALSE(vc->isAnimationsReplayInProgress());
    EXPECT_NE(vc->preshare(), nullptr);
}

TEST_F(RecordingControlsTest, ClosingTheMenuDeletesTheExportFilesAndGivesTheStageBack)
{
    recordFor(1.0);
    vc->toggleRecording();
    QDir().mkpath(AnimRecording::documentsPathAR());
    vc->preshareSelectedButton(Preshare::TagClose);
    EXPECT_FALSE(QDir(AnimRecording::documentsPathAR()).exists());
    EXPECT_EQ(lastArgs("ShareMenuClicked").value("video").toString(), "close");
    EXPECT_TRUE(vc->animationsPaused());
    advance(0.2);
    EXPECT_FALSE(vc->animationsPaused());
}

TEST_F(RecordingControlsTest, ANetworkTargetWithoutInternetShowsTheDialogAndTheMenuComesBack)
{
    reachability.setStatus(platform::NetworkStatus::NotReachable);
    recordFor(1.0);
    vc->toggleRecording();
    vc->preshareSelectedButton(Preshare::TagYouTube);
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->tag(), 33);
    EXPECT_EQ(alerts.front()->title(), "No internet connection");
    EXPECT_TRUE(alerts.front()->message().startsWith("This video cannot be uploaded"));
    EXPECT_EQ(vc->preshare(), nullptr);
    alerts.front()->dismissWithClickedButtonIndex(0);
    advance(0.1);
    EXPECT_NE(vc->preshare(), nullptr);
}

TEST_F(RecordingControlsTest, AwkwardPressesEndInAStoppedShowWithItsMenuOrInNothingStarted)
{
    // Twice in one frame: a show of no length, stopped, with its menu.
    vc->toggleRecording();
    vc->toggleRecording();
    EXPECT_FALSE(recording.isRecording());
    EXPECT_EQ(recording.imagePaths().size(), 10u);
    ASSERT_NE(vc->preshare(), nullptr);
    vc->preshareSelectedButton(Preshare::TagClose);
    advance(0.5);

    // Leaving the application mid-show stops it without a menu; coming back gives the stage back.
    recordFor(2.0);
    platform::Application::shared().resignActive();
    EXPECT_FALSE(recording.isRecording());
    EXPECT_EQ(vc->preshare(), nullptr);
    advance(5.0);
    EXPECT_FALSE(recording.isRecording()) << "the timer of the stopped show is gone";
    platform::Application::shared().becomeActive();
    advance(1.0);
    EXPECT_FALSE(vc->animationsPaused());

    // Leaving during a replay ends the replay; the menu stays for the return.
    recordFor(2.0);
    vc->toggleRecording();
    vc->preshareSelectedButton(Preshare::TagPlay);
    advance(0.5);
    platform::Application::shared().resignActive();
    EXPECT_FALSE(vc->isAnimationsReplayInProgress());
    EXPECT_NE(vc->preshare(), nullptr);
    platform::Application::shared().becomeActive();
}

TEST_F(RecordingControlsTest, TheRecordingsTimerGoesWithTheStage)
{
    recordFor(1.0);
    delegate.reset();
    vc = nullptr;
    // No check of the recording may reach the stage that is gone (the sanitizers see it).
    advance(2.0);
}

} // namespace
