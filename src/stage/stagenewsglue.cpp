#include "stage/stagenewsglue.h"

#include "ksx/ksxappsgridviewcontroller.h"
#include "ksx/ksxnews.h"
#include "promo/newslettercontroller.h"
#include "stage/echopalappdelegate.h"
#include "stage/stageservices.h"

#include <QWidget>

void StageNewsGlue::newSplashScreenReady()
{
    m_stage.cancelSplashRetry();
    if (m_stage.isRecording()) {
        return;
    }
    platform::ViewController* stage = m_stage.controller;
    auto* grid = qobject_cast<KsxAppsGridViewController*>(stage->modalViewController());
    EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    platform::ViewController* top = app ? app->topViewController() : nullptr;
    if (top && top != stage && top != grid) {
        return;
    }
    KsxNews* news = KsxNews::sharedNews();
    if (!news || !news->hasPendingNewsToShow()) {
        return;
    }
    m_stage.cancelPendingGridAnimation();
    if (grid) {
        if (!grid->didAppear()) {
            // The grid is still coming up: the whole check again once it has.
            m_stage.retrySplash(0.5, m_stage.splashReady);
            return;
        }
        // The news takes the grid's place; its close builds and resumes the stage.
        stage->dismissModalViewControllerAnimated(false);
        grid->deleteLater();
        m_stage.services().forget(StageServices::Service::AppsGrid);
    }
    m_stage.services().open(StageServices::Service::NewsSplash, m_stage.splashClosed, false);
    m_stage.showingModalViewOnStartup();
}

void StageNewsGlue::newsDidClose()
{
    m_stage.initViews();
    // A splash that could not be put up leaves whatever screen took its place: that screen gives
    // the stage back when it closes.
    if (m_stage.animationsPaused() && !m_stage.controller->modalViewController()) {
        m_stage.resumeAnimations();
    }
}

bool StageNewsGlue::isSingleSignOnStart()
{
    const EchopalAppDelegate* app = EchopalAppDelegate::getDelegate();
    return app && app->isSingleSignOnStart();
}

void StageNewsGlue::clearDidReceivePushNotification()
{
    if (EchopalAppDelegate* app = EchopalAppDelegate::getDelegate()) {
        app->setDidReceivePushNotification(false);
    }
}

void StageNewsGlue::didHideRewardsBubble()
{
    clearDidReceivePushNotification();
    m_stage.splashReady();
}

bool StageNewsGlue::isViewVisibleForRewards() const
{
    // Visible: the stage is on screen and no other screen covers it.
    platform::ViewController* stage = m_stage.controller;
    return stage->isViewLoaded() && stage->view()->isVisible() && !stage->modalViewController();
}

bool StageNewsGlue::showNewsletterOrNewsAlert()
{
    // A paused stage means a screen is up (the share menu, the grid...): the question would
    // cover it, and its close would start the stage again under that screen.
    if (m_stage.isRecording() || m_stage.animationsPaused()) {
        return false;
    }
    // The newsletter's subscription dialog first; once subscribed, the promo alert when it is due.
    // Each screen answers whether it put itself up; the stage is paused while one is up.
    for (const auto& [service, closed] : {std::pair<StageServices::Service, std::function<void()>>{
                                              StageServices::Service::Newsletter, m_stage.newsletterClosed},
                                          {StageServices::Service::PromoAlert, m_stage.newsAlertClosed}}) {
        if (m_stage.services().openWithoutPause(service, closed)) {
            m_stage.pauseAnimations();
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
