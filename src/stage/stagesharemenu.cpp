/*
 * Drives the share menu shown over the stage. showActionSheet hides the ads and presents a
 * Preshare modal; preshareSelectedButton dismisses it and, by the button tag and the image mode,
 * logs the choice and then closes, replays, or opens a ShareMainView with the matching share type.
 * Network targets need internet reachability; without it an alert appears whose OK brings the menu
 * back after a short delay. resumeAfterShareView undoes the pause, image mode and disabled
 * controls once the share screen is done. The menu and the share screen are held through QPointer,
 * so their deletion leaves null rather than a dangling pointer.
 */
#include "stage/stagesharemenu.h"

#include "ksx/ksxanalitics.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/scheduler.h"
#include "platform/ui/alertview.h"
#include "platform/ui/device.h"
#include "recording/animrecording.h"
#include "recording/preshare.h"
#include "recording/sharemainview.h"
#include "recording/sharingsessiondata.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "stage/reachabilityobserver.h"

#include <QCoreApplication>

namespace {

// Set on the no-internet alert and checked in its callback, so only that alert brings the menu
// back.
constexpr int kNoInternetAlertTag = 33;
// Names of the delayed calls, handed to the scheduler with each one.
const char* const kShareMainViewDidClose = "shareMainViewDidClose";
const char* const kFacebookLoginAgain = "facebookLogin";
// Seconds between removing the Facebook background and repeating the login.
constexpr double kFacebookLoginAgainDelay = 0.2;
const char* const kReshowActionSheet = "reshowActionSheet";

// Every string here is translated in the "EchopalViewController" context.
QString localized(const char* english)
{
    return QCoreApplication::translate("EchopalViewController", english);
}

} // namespace

// The delay is in seconds; the stage is passed as the context of the delayed call and the name is
// converted from Latin-1.
void StageShareMenu::performAfterDelay(const char* name, double delay, std::function<void()> fn)
{
    platform::Scheduler::shared().after(delay, &m_stage, std::move(fn), QString::fromLatin1(name));
}

void StageShareMenu::showActionSheet()
{
    // The banner rotation stops with the slot while the menu is up, and starts again after it.
    m_stage.showAds(false);
    // Shared with every path that brings the menu back, which must not touch the ads.
    reshowActionSheet();
}

// Controls are disabled on every call, even when the menu is already up.
void StageShareMenu::reshowActionSheet()
{
    m_stage.toggleAllControls(false);
    // A Preshare still alive means the menu is showing, so a second one is not created; m_preshare
    // turns null once the old one is deleted.
    if (m_preshare) {
        return;
    }
    m_preshare = new Preshare(&m_stage, &m_stage);
    m_stage.presentModalViewController(m_preshare, false);
    m_stage.pauseAnimations();
}

// The event's single parameter is keyed by mode; for example, a mail tap in image mode logs
// "image" = "email".
void StageShareMenu::logShareEvent(const QString& item)
{
    KsxAnalitics::event(QStringLiteral("ShareMenuClicked"),
                        {{m_actionSheetImageMode ? QStringLiteral("image") : QStringLiteral("video"), item}});
}

void StageShareMenu::preshareSelectedButton(int tag)
{
    // handleMissedActionSheetClick measures the time since this click.
    m_actionSheetLastClickTime = platform::Clock::shared().now();
    // The modal is dismissed first, then the Preshare is scheduled for deletion and the pointer
    // cleared, so a later reshowActionSheet builds a fresh one.
    m_stage.dismissModalViewControllerAnimated(false);
    if (m_preshare) {
        m_preshare->deleteLater();
        m_preshare = nullptr;
    }
    // The mode is read once here, before any branch can change it.
    const bool image = m_actionSheetImageMode;
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    // Counts as offline when there is no delegate or no reachability observer.
    const bool online = app && app->reachObserver() && app->reachObserver()->hasInternetReachability();
    switch (tag) {
    case Preshare::TagClose:
        logShareEvent(QStringLiteral("close"));
        // Only video mode leaves encoding files behind to delete.
        if (!image) {
            AnimRecording::sharedRecording()->deleteFilesForVideoEncoding();
        }
        // shareMainViewDidClose runs 0.1 s later rather than inside the button handling.
        performAfterDelay(kShareMainViewDidClose, 0.1, [this] { m_stage.shareMainViewDidClose(); });
        break;
    case Preshare::TagPlay:
        // There is no replay in image mode: nothing is logged and nothing follows the dismissal.
        if (image) {
            return;
        }
        logShareEvent(QStringLiteral("play"));
        m_stage.startAnimationReplay();
        break;
    case Preshare::TagPhotos:
        logShareEvent(QStringLiteral("library"));
        // The library target saves either the image or the video, by mode.
        shareVideo(image ? ShareMainView::ShareTypeSaveImage : ShareMainView::ShareTypeSaveVideo);
        break;
    case Preshare::TagMail:
        logShareEvent(QStringLiteral("email"));
        shareVideo(image ? ShareMainView::ShareTypeEmailImage : ShareMainView::ShareTypeEmailVideo);
        break;
    case Preshare::TagFacebook:
        logShareEvent(QStringLiteral("facebook"));
        // The tap is logged whether or not the upload can start.
        if (online) {
            shareVideo(image ? ShareMainView::ShareTypeFacebookImage : ShareMainView::ShareTypeFacebookVideo);
        } else {
            showNoInternetConnectionDialog();
        }
        break;
    case Preshare::TagYouTube:
        // YouTube takes video only; in image mode nothing is logged.
        if (image) {
            return;
        }
        logShareEvent(QStringLiteral("youtube"));
        if (online) {
            shareVideo(ShareMainView::ShareTypeYouTubeVideo);
        } else {
            showNoInternetConnectionDialog();
        }
        break;
    // Unknown tags end here, with the menu already dismissed.
    default:
        break;
    }
}

void StageShareMenu::showNoInternetConnectionDialog()
{
    // The wording follows the mode: image or video.
    const QString message =
        m_actionSheetImageMode
            ? localized(
                  "This image cannot be uploaded because you are currently not connected to the internet. "
                  "Please make sure you have an internet connection and try again.")
            : localized(
                  "This video cannot be uploaded because you are currently not connected to the internet. "
                  "Please make sure you have an internet connection and try again.");
    // The alert has an OK button and no others; on answer it brings the menu back 0.01 s later.
    auto* alert = new platform::AlertView(localized("No internet connection"), message, localized("OK"), {},
                                          [this](platform::AlertView* shown, int) {
                                              if (shown->tag() == kNoInternetAlertTag) {
                                                  performAfterDelay(kReshowActionSheet, 0.01,
                                                                    [this] { reshowActionSheet(); });
                                              }
                                          });
    // The tag is set before show so the callback finds it.
    alert->setTag(kNoInternetAlertTag);
    alert->show();
}

void StageShareMenu::shareVideo(ShareMainView::ShareType shareType)
{
    // Animations stay paused for as long as the share screen is up; resumeAfterShareView resumes
    // them.
    m_stage.pauseAnimations();
    // The screen owns itself once presented and goes when it closes; the stage keeps a weak
    // reference only, and is the screen's parent so that nothing is left at exit.
    auto* screen = new ShareMainView(&m_stage);
    // loginSucceeded and loginFailed reach the screen through this weak pointer.
    m_shareMainView = screen;
    screen->setShareType(shareType);
    screen->setDelegate(&m_stage);
    screen->setFacebook(&m_stage.facebook().client());
    const EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    // Animated only on a tablet outside a single sign-on start; for example, a tablet during
    // sign-on start and any phone present it without animation.
    const bool animated = platform::Device::isTablet() && !(app && app->isSingleSignOnStart());
    m_stage.presentModalViewController(screen, animated);
}

// Clears the sign-on flag and the image mode, so the next menu opens in video mode unless the mode
// is set again.
void StageShareMenu::resumeAfterShareView()
{
    m_stage.resumeAnimations();
    if (EchopalAppDelegate* app = EchopalAppDelegate::getDelegate()) {
        app->setIsSingleSignOnStart(false);
    }
    m_actionSheetImageMode = false;
    m_stage.toggleAllControls(true);
    m_stage.showAds(true);
}

void StageShareMenu::handleMissedActionSheetClick()
{
    // On a phone a missed click does nothing.
    if (!platform::Device::isTablet()) {
        return;
    }
    // A click more than 1 s after the last button click is a miss. For example, a button at t=10
    // and misses at t=12 and t=14: the first reshows the menu, the second closes it. A click
    // within 1 s resets the count.
    if (platform::Clock::shared().now() - m_actionSheetLastClickTime > 1.0) {
        // Two taps beside the menu, each a while after its last use, close it.
        if (++m_missedActionSheetClicks > 1) {
            m_stage.shareMainViewDidClose();
            return;
        }
    } else {
        m_missedActionSheetClicks = 0;
    }
    // The menu comes back 0.1 s after the miss.
    performAfterDelay(kReshowActionSheet, 0.1, [this] { reshowActionSheet(); });
}

// Clears the image mode, dismisses the controller through its parent when it has one, and
// schedules it for deletion.
void StageShareMenu::closeDeleteVideoView(platform::ViewController* controller)
{
    m_actionSheetImageMode = false;
    if (controller) {
        if (controller->parentViewController()) {
            controller->parentViewController()->dismissModalViewControllerAnimated(true);
        }
        controller->deleteLater();
    }
    // Without one there is nothing else to take away: no screen of this program shows a
    // delete-video view.
}

void StageShareMenu::loginSucceeded()
{
    // The token is stored by now. A login always happens with the share screen still up (there
    // is no other program to switch to), so the screen carries on itself instead of a new one
    // resuming from the share session.
    if (SharingSessionData::shared().shareType == ShareMainView::ShareTypeFacebookImage) {
        // A Facebook image share restores the image mode that resumeAfterShareView cleared.
        m_actionSheetImageMode = true;
    }
    // A local QPointer copy goes into the delayed call, so a screen deleted in the meantime is
    // skipped.
    QPointer<ShareMainView> screen = m_shareMainView;
    if (!screen) {
        return;
    }
    // The background goes at once; the login is repeated after kFacebookLoginAgainDelay.
    screen->removeFacebookBackground();
    performAfterDelay(kFacebookLoginAgain, kFacebookLoginAgainDelay, [screen] {
        if (screen) {
            screen->facebookLogin();
        }
    });
}

void StageShareMenu::loginFailed(const platform::SocialError& why)
{
    // The screen says why and goes back to where the person chose the network, with the show.
    if (m_shareMainView) {
        // Reported only while the share screen still exists.
        m_shareMainView->facebookLoginDidNotComplete(why);
    }
}
