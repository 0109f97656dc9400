// The services around the stage as the stage meets them: the banner, the apps grid, the news
// splash, the newsletter and promo alert, the about screen and the gallery. Their buttons are the
// stage's StageChrome; the screens come with their own subsystems through StageServices.

#include "ksx/ksxanalitics.h"
#include "ksx/ksxappsgridviewcontroller.h"
#include "ksx/ksxnews.h"
#include "platform/foundation/trace.h"
#include "platform/ui/imagebutton.h"
#include "promo/appsgridnews.h"
#include "promo/newslettercontroller.h"
#include "stage/echopalappdelegate.h"
#include "stage/echopalviewcontroller.h"
#include "stage/stagelayout.h"

#include <QLabel>

void EchopalViewController::positionRecordAndAboutButton()
{
    if (platform::ImageButton* button = m_recordingControls->button()) {
        button->setGeometry(StageLayout::current().recordButton);
    }
    m_chrome->positionAboutButton();
    showBtnMediaPreview(m_chrome->mediaButtonShown());
}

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
    if (modalViewController()) {
        return;
    }
    stopRecording();
    KsxAnalitics::event(QStringLiteral("GridShow"));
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
        stage.stopRecording = [this] { stopAnimationRecording(false); };
        m_services = std::make_unique<StageServices>(std::move(stage));
        m_services->facebook().setAfterLogin([this] { facebookDidLogin(); });
        m_services->facebook().setAfterFailure([this] { facebookDidNotLogin(); });
    }
    return *m_services;
}

void EchopalViewController::initAds()
{
    services().initAdsWithProviders(AppsGridNews::sharedAppsGridNews()->adProvidersList());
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

void EchopalViewController::KestrixNewsNewSplashScreenReady()
{
    cancelPerform(kNewsSplashRetry);
    if (isRecording()) {
        return;
    }
    auto* grid = qobject_cast<KsxAppsGridViewController*>(modalViewController());
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    platform::ViewController* top = app ? app->topViewController() : nullptr;
    if (top && top != this && top != grid) {
        return;
    }
    KsxNews* news = KsxNews::sharedNews();
    if (!news || !news->hasPendingNewsToShow()) {
        return;
    }
    cancelPendingGridAnimation();
    if (grid) {
        if (!grid->didAppear()) {
            // The grid is still coming up: the whole check again once it has.
            performAfterDelay(kNewsSplashRetry, 0.5, [this] { KestrixNewsNewSplashScreenReady(); });
            return;
        }
        // The news takes the grid's place; its close builds and resumes the stage.
        dismissModalViewControllerAnimated(false);
        grid->deleteLater();
        services().forget(StageServices::Service::AppsGrid);
    }
    services().open(StageServices::Service::NewsSplash, [this] { KestrixNewsDidClose(); }, false);
    m_showingModalViewOnStartup = true;
}

void EchopalViewController::KestrixNewsDidClose()
{
    initViews();
    // A splash that could not be put up leaves whatever screen took its place: that screen gives
    // the stage back when it closes.
    if (m_animationsPaused && !modalViewController()) {
        resumeAnimations();
    }
}

bool EchopalViewController::isSingleSignOnStart()
{
    const EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    return app && app->isSingleSignOnStart();
}

void EchopalViewController::clearDidReceivePushNotification()
{
    if (EchopalAppDelegate* app = EchopalAppDelegate::getDelegate()) {
        app->setDidReceivePushNotification(false);
    }
}

void EchopalViewController::didHideRewardsBubble()
{
    clearDidReceivePushNotification();
    KestrixNewsNewSplashScreenReady();
}

bool EchopalViewController::isViewVisibleForRewards()
{
    // Visible: the stage is on screen and no other screen covers it.
    return isViewLoaded() && view()->isVisible() && !modalViewController();
}

bool EchopalViewController::showNewsletterOrNewsAlert()
{
    // A paused stage means a screen is up (the share menu, the grid...): the question would
    // cover it, and its close would start the stage again under that screen.
    if (isRecording() || m_animationsPaused) {
        return false;
    }
    // The newsletter's subscription dialog first; once subscribed, the promo alert when it is due.
    // Each screen answers whether it put itself up; the stage is paused while one is up.
    for (const auto& [service, closed] :
         {std::pair<StageServices::Service, std::function<void()>>{StageServices::Service::Newsletter,
                                                                   [this] { didCloseNewsletterSubscription(); }},
          {StageServices::Service::PromoAlert, [this] { didCloseNewsAlert(); }}}) {
        if (services().openWithoutPause(service, closed)) {
            pauseAnimations();
            return true;
        }
        // A question already asked in this run is answer enough: no promo after it.
        if (service == StageServices::Service::Newsletter &&
            NewsletterController::sharedNewsletter().didShowNewsletterAlert()) {
            return false;
        }
    }
    return false;
}

void EchopalViewController::gridHasBeenLoaded()
{
    ++m_gridLoadedCount;
    platform::Trace::event(QStringLiteral("notification"), kKsxGridHasBeenLoaded);
    showBtnMediaPreview(!m_basicControlsHidden);
    setGridButton();
}
