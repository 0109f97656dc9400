/*
 * Exercises the stage's view controller on the StageTest fixture's virtual clock and scheduler:
 * idle timing, pausing and resuming, the anchor's turn, touch tracking, taps, touch animations,
 * and how the countdown is drawn. Most tests advance six seconds first, which the tests treat as
 * the end of the intro and the start of the idle loop. Subclasses injected through the delegate's
 * main view factory record taps or supply head and stomach animations. A Trace sink collects
 * started animations and shown alerts.
 */
#include "platform/foundation/scheduler.h"
#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/imageview.h"
#include "stage/echopalappdelegate.h"
#include "stage/stagetest.h"

using platform::Application;

TEST_F(StageTest, IdleCheckNeverRestartsTheIntervalAndResetDrawsWithinItsRange)
{
    launch();
    auto* vc = stage();
    // Two hundred resets check that every draw of the next interval lies between 5 and 10
    // inclusive.
    for (int i = 0; i < 200; ++i) {
        vc->resetIdleAnimationTimer(false);
        EXPECT_GE(vc->idleNextInterval(), 5);
        EXPECT_LE(vc->idleNextInterval(), 10);
    }
    const double at = vc->idleAnimTime();
    const int interval = vc->idleNextInterval();
    // After exactly the interval the check must still be false, so the elapsed time has to exceed
    // the interval, not merely equal it.
    clock->advance(interval);
    // Exactly the interval has not elapsed yet; the check leaves everything as it was.
    EXPECT_FALSE(vc->resetIdleAnimationTimer(true));
    clock->advance(0.001);
    // Passing true only checks: past the interval it returns true, but the idle time and the
    // interval stay as they were.
    EXPECT_TRUE(vc->resetIdleAnimationTimer(true));
    EXPECT_EQ(vc->idleAnimTime(), at);
    EXPECT_EQ(vc->idleNextInterval(), interval);
}

TEST_F(StageTest, PauseCancelsEveryDelayedMessage)
{
    launch();
    advance(6.0); // past the intro: the idle loop runs
    auto* vc = stage();
    // A touch, the listen flag and a scheduled app loop leave pending messages for both the
    // controller and its listen-talk cycle, so pausing has something to cancel.
    vc->touchesBegan({{1, QPointF(200, 300)}});
    vc->setShouldListenFlag(true);
    vc->scheduleAppLoop();
    ASSERT_GT(scheduler->pendingCount(vc), 0);
    ASSERT_GT(scheduler->pendingCount(vc->listenTalk()), 0);
    // Pausing must empty both queues, drop the current animation and clear the touch records.
    // Twelve more seconds must then start nothing.
    vc->pauseAnimations();
    EXPECT_EQ(scheduler->pendingCount(vc), 0);
    EXPECT_EQ(scheduler->pendingCount(vc->listenTalk()), 0);
    EXPECT_EQ(vc->currAnimation(), nullptr);
    EXPECT_TRUE(vc->touchesArray().empty());
    traceStarts();
    advance(12.0);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(StageTest, IdleLoopBlinksAndPlaysABiggerIdleWhenTheIntervalHasPassed)
{
    traceStarts();
    launch();
    // Forty seconds covers the intro and several idle intervals of at most ten seconds each,
    // enough for four blinks and one larger idle animation.
    advance(40.0);
    // The intro first, then blinks, with the larger idle animations once the interval passes.
    ASSERT_GE(started.size(), 5);
    EXPECT_TRUE(started.contains("app_intro"));
    EXPECT_GE(started.count("quib_blink") + started.count("dorv_blink"), 4);
    EXPECT_GE(started.count("dorv_shooes") + started.count("quib_impatient"), 1);
    // Any started animation outside these six names fails the test.
    for (const QString& name : started) {
        EXPECT_TRUE(QStringList({"app_intro", "quib_talk", "quib_blink", "dorv_blink", "dorv_shooes",
                                 "quib_impatient"})
                        .contains(name))
            << name.toStdString();
    }
}

TEST_F(StageTest, FinishOfAnAnimationThatIsNoLongerCurrentChangesNothing)
{
    launch();
    advance(6.0);
    auto* vc = stage();
    const auto& idle = vc->animations();
    vc->playAnimation(idle[3]);
    ASSERT_EQ(vc->currAnimation(), idle[3].get());
    // Cancelling first means any pending appLoop found later can only come from the finish reports
    // below.
    scheduler->cancelAll(vc);
    // An old animation reports its finish while another plays.
    vc->animationDidFinish(idle[0].get());
    EXPECT_FALSE(scheduler->hasPending(vc, "appLoop"));
    vc->pauseAnimations();
    vc->animationDidFinish(idle[3].get());
    EXPECT_FALSE(scheduler->hasPending(vc, "appLoop"));
}

TEST_F(StageTest, ResumeWhileInactiveWaitsForBecomingActive)
{
    launch();
    advance(6.0);
    auto* vc = stage();
    // Resigning active pauses the stage. A resume made while inactive must wait until the app
    // becomes active again.
    Application::shared().resignActive();
    EXPECT_TRUE(vc->animationsPaused());
    vc->resumeAnimations();
    EXPECT_TRUE(vc->animationsPaused());
    Application::shared().becomeActive();
    EXPECT_FALSE(vc->animationsPaused());
}

TEST_F(StageTest, StagePausedBeforeSleepStaysPausedAfterWaking)
{
    launch();
    advance(6.0);
    auto* vc = stage();
    // A pause made before resigning active is kept; becoming active again must not undo it.
    vc->pauseAnimations();
    Application::shared().resignActive();
    Application::shared().becomeActive();
    EXPECT_TRUE(vc->animationsPaused());
}

TEST_F(StageTest, TheTurnSwapsTalkAndListeningAnimations)
{
    launch();
    auto* vc = stage();
    // The launch starts in Quib mode. Setting Dorv swaps both the talk and the listening
    // animations, and toggling switches back.
    EXPECT_EQ(vc->animMode(), Anchor::Quib);
    EXPECT_EQ(vc->talkAnimation(), vc->animTalkQuib());
    vc->setAnimMode(Anchor::Dorv);
    EXPECT_EQ(vc->talkAnimation(), vc->animTalkDorv());
    EXPECT_EQ(vc->listeningAnim(), vc->animListenDorv());
    vc->toggleTalkAnimMode();
    EXPECT_EQ(vc->animMode(), Anchor::Quib);
    EXPECT_EQ(vc->listeningAnim(), vc->animListenQuib());
}

TEST_F(StageTest, MicrophoneMissingIsSaidOnce)
{
    QStringList alerts;
    platform::Trace::setSink([&](const QString& kind, const QString& name) {
        if (kind == "alert-shown") {
            alerts << name;
        }
    });
    launch();
    advance(1.0);
    // The missing-microphone alert must be shown exactly once in the first second.
    EXPECT_EQ(alerts, QStringList{"Plug in your microphone..."});
    // The alert says what is actually missing: here no microphone was chosen.
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(platform::AlertView::visibleAlerts().first()->title(),
              "No microphone was chosen (--audio-in none)");
}

// Touch tracking on the news desk, where a tap keeps its record after the 0.2 s check.
class TouchTest : public StageTest
{
  protected:
    // Each touch test starts after the intro, with a pause and a resume already done on the
    // controller.
    void SetUp() override
    {
        StageTest::SetUp();
        launch();
        advance(6.0);
        vc = stage();
        vc->pauseAnimations();
        vc->resumeAnimations();
    }
    EchopalViewController* vc = nullptr;
};

TEST_F(TouchTest, MoveThresholdIsMoreThanFivePoints)
{
    QWidget* view = vc->myAnimatedView();
    vc->touchesBegan({{7, QPointF(100, 100)}});
    advance(0.01);
    // The distance is compared squared with 25: 3² + 4² = 25 is not a move, while 5² + 1² = 26 is.
    vc->touchesMoved({{7, QPointF(103, 104)}}, view); // 25: not a move
    ASSERT_FALSE(vc->touchesArray().empty());
    EXPECT_FALSE(vc->touchesArray().back()->didMove);
    vc->touchesMoved({{7, QPointF(105, 101)}}, view); // 26: a move
    EXPECT_TRUE(vc->touchesArray().back()->didMove);
}

TEST_F(TouchTest, MovesWithinFiveMillisecondsOfTouchDownAreIgnored)
{
    QWidget* view = vc->myAnimatedView();
    vc->touchesBegan({{7, QPointF(100, 100)}});
    // At 4 ms a large move is ignored, and at 6 ms it counts.
    clock->advance(0.004);
    vc->touchesMoved({{7, QPointF(200, 200)}}, view);
    EXPECT_FALSE(vc->touchesArray().back()->didMove);
    clock->advance(0.002);
    vc->touchesMoved({{7, QPointF(200, 200)}}, view);
    EXPECT_TRUE(vc->touchesArray().back()->didMove);
}

TEST_F(TouchTest, RecordLimitEmptiesTheListAboveFifty)
{
    for (int i = 0; i < 50; ++i) {
        vc->touchesBegan({{100 + i, QPointF(10, 10)}});
    }
    EXPECT_EQ(vc->touchesArray().size(), 50u);
    vc->touchesBegan({{200, QPointF(10, 10)}});
    // The fifty-first record is kept. One more touch empties the list before storing the new one,
    // which leaves a size of 1.
    EXPECT_EQ(vc->touchesArray().size(), 51u);
    vc->touchesBegan({{201, QPointF(10, 10)}});
    EXPECT_EQ(vc->touchesArray().size(), 1u);
}

// Records which points reach the character screen as taps.
class TapRecorder : public VellumcastViewController
{
    Q_OBJECT

  public:
    void processCharacterTouchWithPoint(QPointF p) override { taps.push_back(p); }
    std::vector<QPointF> taps;
};

class TapTest : public StageTest
{
  protected:
    void SetUp() override
    {
        StageTest::SetUp();
        delegate = std::make_unique<EchopalAppDelegate>();
        // The factory makes the delegate build a TapRecorder as its main view controller; the
        // qobject_cast below checks that.
        delegate->setMainViewFactory([] { return std::make_unique<TapRecorder>(); });
        Application::shared().setDelegate(delegate.get());
        Application::shared().launch({});
        advance(6.0);
        rec = qobject_cast<TapRecorder*>(delegate->getMainViewController());
        ASSERT_NE(rec, nullptr);
        view = rec->myAnimatedView();
    }
    TapRecorder* rec = nullptr;
    QWidget* view = nullptr;
};

TEST_F(TapTest, ShortTapActsOnceAtTheLiftingPoint)
{
    rec->touchesBegan({{1, QPointF(10, 10)}});
    advance(0.1);
    // A touch lifted within 0.2 s acts once, at the lifting point (12, 11) rather than at its
    // start.
    rec->touchesEnded({{1, QPointF(12, 11)}}, view);
    advance(0.5);
    ASSERT_EQ(rec->taps.size(), 1u);
    EXPECT_EQ(rec->taps[0], QPointF(12, 11));
}

TEST_F(TapTest, HeldTouchActsAtItsStartAndOnTheDeskAgainWhenLifted)
{
    rec->touchesBegan({{1, QPointF(10, 10)}});
    // Held past 0.2 s, the touch acts at its start; lifting it acts again at the point where it
    // was lifted.
    advance(0.3);
    ASSERT_EQ(rec->taps.size(), 1u);
    EXPECT_EQ(rec->taps[0], QPointF(10, 10));
    rec->touchesEnded({{1, QPointF(11, 10)}}, view);
    ASSERT_EQ(rec->taps.size(), 2u);
    EXPECT_EQ(rec->taps[1], QPointF(11, 10));
}

// A character screen with a head and a stomach animation (the news desk has neither).
class HeadAndStomachScreen : public VellumcastViewController
{
  protected:
    void loadCharacterAnimations() override
    {
        VellumcastViewController::loadCharacterAnimations();
        // The first two loaded animations serve as the head and stomach animations.
        m_headAnimation = m_animations[0];
        m_stomachAnimation = m_animations[1];
    }
};

class HeadAndStomachTest : public StageTest, public ::testing::WithParamInterface<bool>
{
};

// Without animations (the news desk) the touches are only logged; with them they also play.
TEST_P(HeadAndStomachTest, TouchesAreLoggedAndPlayTheScreensAnimationWhenItHasOne)
{
    const bool withAnimations = GetParam();
    delegate = std::make_unique<EchopalAppDelegate>();
    // Without a factory the delegate builds its default main view. Per the test's expectations,
    // touches then leave the blank animation current.
    if (withAnimations) {
        delegate->setMainViewFactory([] { return std::make_unique<HeadAndStomachScreen>(); });
    }
    Application::shared().setDelegate(delegate.get());
    ASSERT_TRUE(Application::shared().launch({}));
    advance(6.0);
    auto* vc = stage();
    // Starting from the blank animation makes any change visible through currAnimation.
    vc->playAnimation(vc->animBlankAnimation());
    vc->touchHead();
    EXPECT_EQ(vc->currAnimation(),
              withAnimations ? vc->animations()[0].get() : vc->animBlankAnimation().get());
    vc->touchStomach();
    EXPECT_EQ(vc->currAnimation(),
              withAnimations ? vc->animations()[1].get() : vc->animBlankAnimation().get());
    QStringList touches;
    // Only UITouches events are kept, and their touches values must read head then stomach, in
    // that order.
    for (const auto& [name, args] : events) {
        if (name == "UITouches") {
            touches << args.value("touches").toString();
        }
    }
    EXPECT_EQ(touches.join(','), "head,stomach");
}

INSTANTIATE_TEST_SUITE_P(Screens, HeadAndStomachTest, ::testing::Bool());

// The countdown's digits are dark red with a white shadow one point below and to the right.
// The digits sit on the record button's red middle: white strokes in a dark outline, so that they
// read on the red and on the white ring around it.
TEST_F(StageTest, CountdownDigitsReadOnTheRecordButton)
{
    launch();
    advance(6.0);
    auto* label = stage()->view()->findChild<QLabel*>("countDownLabel");
    ASSERT_NE(label, nullptr);
    label->setText("3");
    QWidget* button = label->parentWidget();
    ASSERT_EQ(button->objectName(), "recordVideoButton");
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Dark means nearly opaque, with red under 90 and green and blue under 40. White means nearly
    // opaque, with every channel above 235.
    auto dark = [](QRgb c) { return qAlpha(c) > 200 && qRed(c) < 90 && qGreen(c) < 40 && qBlue(c) < 40; };
    auto white = [](QRgb c) { return qAlpha(c) > 200 && qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; };
    // Only the middle, inside the button's own white ring.
    const QRect middle(label->geometry().center() - QPoint(12, 12), QSize(25, 25));
    int whitePixels = 0;
    int outlined = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            if (white(image.pixel(x, y))) {
                ++whitePixels;
                // A white pixel counts as outlined when a dark pixel lies two pixels away in any
                // of the four directions.
                if (dark(image.pixel(x + 2, y)) || dark(image.pixel(x - 2, y)) ||
                    dark(image.pixel(x, y + 2)) || dark(image.pixel(x, y - 2))) {
                    ++outlined;
                }
            }
        }
    }
    // The test passes with more than ten white pixels, more than five of them outlined.
    ASSERT_GT(whitePixels, 10);
    EXPECT_GT(outlined, 5);
}

#include "echopalviewcontroller_test.moc"
