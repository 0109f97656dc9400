// The smaller controls of the stage on the virtual clock: the record button's pulse, the user
// video's source bubble, the share menu's missed taps, the delete-video screen's close and the
// full-screen ad clock's reset.

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemediapicker.h"
#include "platform/ui/alertview.h"
#include "platform/ui/device.h"
#include "platform/ui/imagebutton.h"
#include "platform/ui/viewcontroller.h"
#include "stage/buttontransition.h"
#include "stage/echopalappdelegate.h"
#include "stage/gallerypicker.h"
#include "stage/stageservices.h"
#include "stage/vellumcastviewcontroller.h"
#include "support/launchfixture.h"

namespace {

class StageControlsTest : public LaunchTest
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        // Art the tests look up through Paths::bundlePath, such as bubbleNewIpad.png in the bubble
        // test, resolves under the build's bundle folder.
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
    }
    void TearDown() override
    {
        // Deletes everything queued with deleteLater before the base fixture tears the launch
        // down, so closed screens go while the stage they were shown over still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LaunchTest::TearDown();
    }
    // The desk past its intro.
    void start()
    {
        // Half a second lets the launch's alerts appear so they can be answered, and six more
        // seconds carry the desk past its intro; the final assert checks that nothing is left
        // covering the stage.
        launch();
        advance(0.5);
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0);
        }
        advance(6.0);
        vc = qobject_cast<VellumcastViewController*>(delegate->getMainViewController());
        ASSERT_NE(vc, nullptr);
        ASSERT_FALSE(vc->animationsPaused());
    }
    [[nodiscard]] platform::ImageButton* button(const char* name) const
    {
        return vc->view()->findChild<platform::ImageButton*>(name);
    }

    VellumcastViewController* vc = nullptr;
    // The picker is declared before its scope, so the shared MediaPicker points at it only while
    // it is alive and is released first.
    platform::FakeMediaPicker picker;
    platform::ScopedShared<platform::MediaPicker> pickerScope{picker};
};

TEST_F(StageControlsTest, ThePulsingRecordButtonSwingsItsAlphaUntilAStillPictureSettlesIt)
{
    start();
    platform::ImageButton* record = button("recordVideoButton");
    ASSERT_NE(record, nullptr);
    // Expected alpha along the pulse: 0.7 at 0.5 s, 0.4 at 1.0 s, back to 1.0 at 2.0 s, and again
    // below 0.9 at 2.5 s.
    vc->setRecButtonImage(1, true);
    advance(0.5);
    EXPECT_NEAR(ButtonTransition::alpha(record), 0.7, 0.05);
    advance(0.5);
    EXPECT_NEAR(ButtonTransition::alpha(record), 0.4, 0.05);
    advance(1.0);
    EXPECT_NEAR(ButtonTransition::alpha(record), 1.0, 0.05);
    advance(0.5);
    const double low = ButtonTransition::alpha(record);
    EXPECT_LT(low, 0.9);

    // Switching to the still picture lets the alpha climb from wherever the pulse left it,
    // reaching exactly 1.0 within 0.15 s, after which no transition is running.
    vc->setRecButtonImage(1, false);
    advance(0.05);
    EXPECT_GT(ButtonTransition::alpha(record), low);
    advance(0.1);
    EXPECT_EQ(ButtonTransition::alpha(record), 1.0);
    EXPECT_FALSE(ButtonTransition::isRunning(record));
}

TEST_F(StageControlsTest, WithACameraTheButtonTogglesTheSourceBubbleWhoseButtonsOpenThePicker)
{
    picker.setCameraAvailable(true);
    start();
    GalleryPicker* bubble = vc->userVideo().galleryPicker();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isHidden());
    // The bubble sits with its top-left at (718, 504) and takes its size from its own picture.
    EXPECT_EQ(bubble->geometry(),
              QRect(QPoint(718, 504), QImage(platform::Paths::bundlePath("bubbleNewIpad.png")).size()));
    EXPECT_EQ(bubble->btnPhotos()->geometry().topLeft(), QPoint(174, 41));
    EXPECT_EQ(bubble->btnCamera()->geometry().topLeft(), QPoint(64, 41));

    vc->toggleGalleryBubble();
    EXPECT_FALSE(bubble->isHidden());
    EXPECT_FALSE(picker.isUp());
    vc->toggleGalleryBubble();
    EXPECT_TRUE(bubble->isHidden());

    // Covering the desk hides it.
    vc->toggleGalleryBubble();
    // The fight covers the desk; the 20 s advance lets it finish before the picker loop below.
    vc->startFighting();
    EXPECT_TRUE(bubble->isHidden());
    advance(20.0);

    // For each button, the bubble hides and the picker opens with the stage paused. The camera
    // flag matches the button pressed. Cancelling with no file, followed by 0.1 s, resumes the
    // stage.
    for (const int tag : {int(GalleryPicker::TagCamera), int(GalleryPicker::TagPhotos)}) {
        vc->toggleGalleryBubble();
        bubble->buttonSelected(tag);
        EXPECT_TRUE(bubble->isHidden());
        ASSERT_TRUE(picker.isUp());
        EXPECT_EQ(vc->userVideo().videoFromCamera(), tag == GalleryPicker::TagCamera);
        EXPECT_TRUE(vc->animationsPaused());
        ASSERT_TRUE(picker.choose(std::nullopt));
        advance(0.1);
        EXPECT_FALSE(vc->animationsPaused());
    }
    // An unknown button, or a bubble whose delegate is not the desk, does nothing.
    bubble->buttonSelected(7);
    // A bubble with a null delegate has no desk to open the picker on.
    GalleryPicker stray(QRect(0, 0, 1, 1), nullptr);
    stray.buttonSelected(GalleryPicker::TagPhotos);
    EXPECT_FALSE(picker.isUp());
}

TEST_F(StageControlsTest, WithoutACameraTheButtonOpensThePickerAtOnce)
{
    start();
    vc->toggleGalleryBubble();
    EXPECT_TRUE(picker.isUp());
    EXPECT_TRUE(vc->userVideo().galleryPicker()->isHidden());
    EXPECT_FALSE(vc->userVideo().videoFromCamera());
    ASSERT_TRUE(picker.choose(std::nullopt));
}

TEST_F(StageControlsTest, APickerClosedWithoutAChoiceRestartsTheFullScreenAdClock)
{
    start();
    // After the reset the ad time equals the clock's now. Three seconds later, closing the popover
    // stamps it again, so it reads first + 3.0 and the stage resumes.
    vc->resetFullScreenAdTimer();
    const double first = vc->services().fullScreenAdsTime();
    EXPECT_EQ(first, platform::Clock::shared().now());
    advance(3.0);
    vc->pauseAnimations();
    vc->popoverControllerDidDismissPopover();
    EXPECT_EQ(vc->services().fullScreenAdsTime(), first + 3.0);
    EXPECT_FALSE(vc->animationsPaused());
}

TEST_F(StageControlsTest, TwoMissedTapsBesideTheTabletsShareMenuCloseIt)
{
    start();
    // The first missed tap leaves the menu, and the stage stays paused; only the second closes it
    // and resumes.
    vc->showActionSheet();
    ASSERT_NE(vc->preshare(), nullptr);
    advance(2.0);
    vc->handleMissedActionSheetClick();
    advance(0.2);
    EXPECT_TRUE(vc->animationsPaused()) << "one tap: the menu stays";
    vc->handleMissedActionSheetClick();
    advance(0.2);
    EXPECT_FALSE(vc->animationsPaused()) << "the second closes it";
}

TEST_F(StageControlsTest, TheDeleteVideoScreenClosesAndLeavesTheImageMode)
{
    start();
    // With a presented screen, closing it deletes it through the deferred-delete flush, so the
    // QPointer turns null. A null screen must still clear the image mode.
    for (const bool withScreen : {true, false}) {
        vc->setActionSheetImageMode(true);
        QPointer<platform::ViewController> screen = withScreen ? new platform::ViewController(vc) : nullptr;
        if (screen) {
            vc->presentModalViewController(screen, false);
        }
        vc->closeDeleteVideoView(screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(vc->actionSheetImageMode());
        EXPECT_EQ(vc->modalViewController(), nullptr);
        EXPECT_TRUE(screen.isNull());
    }
}

} // namespace
