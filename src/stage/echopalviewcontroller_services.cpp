// The services around the stage as the stage meets them: the banner, the apps grid, the news
// splash, the newsletter and promo alert (whose timing is the StageNewsGlue's), the about screen
// and the gallery. Their buttons are the stage's StageChrome; the screens come with their own
// subsystems through StageServices.

#include "ksx/ksxanalitics.h"
#include "platform/foundation/trace.h"
#include "platform/ui/imagebutton.h"
#include "promo/appsgridnews.h"
#include "stage/echopalviewcontroller.h"
#include "stage/stagelayout.h"

#include <QLabel>

// The record button takes its frame from the current StageLayout. Whether the media button shows
// is decided by the chrome.
void EchopalViewController::positionRecordAndAboutButton()
{
    if (platform::ImageButton* button = m_recordingControls->button()) {
        button->setGeometry(StageLayout::current().recordButton);
    }
    m_chrome->positionAboutButton();
    showBtnMediaPreview(m_chrome->mediaButtonShown());
}

// A running recording is stopped without showing the action sheet before the gallery opens.
// Closing the gallery resumes the animations through closeMediaView.
void EchopalViewController::showMedia()
{
    if (isRecording()) {
        stopAnimationRecording(false);
    }
    services().open(StageServices::Service::Gallery, [this] { closeMediaView(); });
}

void EchopalViewController::closeMediaView()
{
    resumeAnimations();
}

void EchopalViewController::showGrid()
{
    // With a modal already shown, this returns before anything happens, so the recording keeps
    // running and no analytics event is sent.
    if (modalViewController()) {
        return;
    }
    stopRecording();
    KsxAnalitics::event(QStringLiteral("GridShow"));
    // The grid opens 0.2 seconds later, under the kShowAppsGrid key, after the recording has been
    // stopped quietly.
    performAfterDelay(kShowAppsGrid, 0.2, [this] { showAppsGrid(); });
}

void EchopalViewController::showAppsGrid()
{
    if (!AppsGridNews::sharedAppsGridNews()->hasItemsToDisplay()) {
        // Nothing to show: the stage that the start-up held back is built now.
        initViews();
        return;
    }
    services().open(StageServices::Service::AppsGrid, [this] { appGridDidClose(); });
}

// initViews runs on this path too, so the stage is built whether the grid was shown or skipped.
// Animations are resumed only if they are paused.
void EchopalViewController::appGridDidClose()
{
    initViews();
    if (m_animationsPaused) {
        resumeAnimations();
    }
}

void EchopalViewController::gridIconIsAvailable()
{
    setGridButton();
    refreshAdProvidersFromGrid();
    scheduleAboutButtonImageRotation();
}

// StageServices is built lazily on the first call and kept afterwards. The Stage callbacks capture
// this, so services can pause, resume and stop recording on the controller. The Facebook login
// hooks are set only once, at construction.
StageServices& EchopalViewController::services()
{
    if (!m_services) {
        StageServices::Stage stage;
        stage.controller = this;
        stage.animationsPaused = [this] { return m_animationsPaused; };
        stage.pauseAnimations = [this](bool deactivate) { pauseAnimations(deactivate); };
        stage.resumeAnimations = [this] { resumeAnimations(); };
        stage.pauseForFullScreenAdDisplay = [this] { pauseForFullScreenAdDisplay(); };
        stage.isRecording = [this] { return isRecording(); };
        // Services stop a recording with the action sheet suppressed.
        stage.stopRecording = [this] { stopAnimationRecording(false); };
        m_services = std::make_unique<StageServices>(std::move(stage));
        m_services->facebook().setAfterLogin([this] { facebookDidLogin(); });
        m_services->facebook().setAfterFailure(
            [this](const platform::SocialError& why) { facebookDidNotLogin(why); });
    }
    return *m_services;
}

void EchopalViewController::initAds()
{
    services().initAdsWithProviders(AppsGridNews::sharedAppsGridNews()->adProvidersList());
    // The ad parent view may be null. Then no event filter is installed, and touchesMoved and
    // touchesEnded compare against a null view.
    m_adParentView = services().adParentView();
    if (m_adParentView) {
        // Touches on the banner slot reach the stage's touch tracking.
        m_adParentView->installEventFilter(this);
    }
}

void EchopalViewController::refreshAdProvidersFromGrid()
{
    services().refreshAdProviders(AppsGridNews::sharedAppsGridNews()->adProvidersList());
}

void EchopalViewController::showAds(bool show)
{
    services().showAds(show);
}

void EchopalViewController::removeAds()
{
    services().removeAds();
}

void EchopalViewController::setAdParentViewVisible(bool visible)
{
    services().setAdParentViewVisible(visible);
}

void EchopalViewController::showAbout()
{
    cancelPendingGridAnimation();
    showKestrixAbout();
}

void EchopalViewController::showKestrixAbout()
{
    if (isRecording()) {
        stopAnimationRecording(false);
    }
    services().open(StageServices::Service::About, [this] { closeKestrixAbout(); });
}

void EchopalViewController::closeKestrixAbout()
{
    resumeAnimations();
}

void EchopalViewController::gridHasBeenLoaded()
{
    // The counter grows on every notification, so repeated grid loads are counted separately.
    ++m_gridLoadedCount;
    platform::Trace::event(QStringLiteral("notification"), kKsxGridHasBeenLoaded);
    // The media preview button follows the basic controls: it is shown unless they are hidden.
    showBtnMediaPreview(!m_basicControlsHidden);
    setGridButton();
}
