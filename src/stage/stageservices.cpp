/*
 * Keeps a process-wide table of screen openers keyed by service, and for each stage the set of
 * services whose screen is up. Opening looks up the opener and wraps the closed callback so it
 * runs at most once and only while this object lives. The service stays in the open set until that
 * callback or forget removes it. The same object owns the banner's ad controller and its parent
 * widget. It also runs the full-screen ad clock, whose first start and provider walk are
 * once-per-process flags in a shared FullScreenStarts.
 */
#include "stage/stageservices.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/device.h"
#include "platform/ui/viewcontroller.h"

#include <QHash>

namespace {

QHash<int, StageServices::Opener>& openers()
{
    // A function-local static, so openers can be registered before any StageServices exists and
    // are shared by all instances.
    static QHash<int, StageServices::Opener> all;
    return all;
}

} // namespace

StageServices::StageServices(Stage stage) : m_stage(std::move(stage)) {}

StageServices::~StageServices()
{
    auto* fullScreen = KsxFullScreenAdController::sharedController();
    // The delegate is cleared only if it is still this object, so another stage that took the
    // controller keeps it.
    if (fullScreen && fullScreen->delegate() == this) {
        fullScreen->setDelegate(nullptr);
    }
    removeAds();
}

// ----------------------------------------------------------------------------- screens

void StageServices::setOpener(Service service, Opener opener)
{
    if (opener) {
        openers().insert(int(service), std::move(opener));
    } else {
        // An empty opener removes the entry, so hasOpener answers false again.
        openers().remove(int(service));
    }
}

bool StageServices::hasOpener(Service service)
{
    return openers().contains(int(service));
}

QString StageServices::name(Service service)
{
    switch (service) {
    case Service::AppsGrid:
        return QStringLiteral("apps grid");
    case Service::NewsSplash:
        return QStringLiteral("news splash");
    case Service::Newsletter:
        return QStringLiteral("newsletter");
    case Service::PromoAlert:
        return QStringLiteral("promo alert");
    case Service::About:
        return QStringLiteral("about");
    case Service::Gallery:
        return QStringLiteral("gallery");
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return QString();
}

bool StageServices::open(Service service, std::function<void()> onClosed, bool deactivateAudioSession)
{
    // An open service answers true without pausing again. The first caller's callback stays, and
    // this onClosed is dropped.
    if (m_open.contains(service)) {
        return true;
    }
    // Pauses only when all three conditions hold. A stage paused by someone else is not paused
    // again, yet the default callback below still resumes it when the screen closes.
    if (m_stage.animationsPaused && !m_stage.animationsPaused() && m_stage.pauseAnimations) {
        m_stage.pauseAnimations(deactivateAudioSession);
    }
    if (!onClosed) {
        onClosed = [this] { resumeIfPaused(); };
    }
    if (!openWithoutPause(service, onClosed)) {
        // As if the screen closed at once: the stage is given back.
        onClosed();
        return false;
    }
    return true;
}

bool StageServices::openWithoutPause(Service service, std::function<void()> onClosed)
{
    if (m_open.contains(service)) {
        return true;
    }
    const auto it = openers().constFind(int(service));
    // m_alive is freed with this object, so a close that arrives after destruction finds the weak
    // pointer expired and returns without touching this.
    std::weak_ptr<int> alive = m_alive;
    // Shared by every copy of the wrapper. It blocks a second close and tells the code below
    // whether the opener already closed during the call.
    auto closedOnce = std::make_shared<bool>(false);
    const bool shown =
        it != openers().constEnd() && (*it)(m_stage.controller, [this, alive, service, onClosed, closedOnce] {
            if (alive.expired() || *closedOnce) {
                return;
            }
            *closedOnce = true;
            closed(service, onClosed);
        });
    if (!shown) {
        // The screen does not exist (yet), or has nothing to show: as if it closed at once.
        platform::logInfo(QStringLiteral("%1: no screen to show").arg(name(service)));
        platform::Trace::event(QStringLiteral("service-unavailable"), name(service));
        return false;
    }
    // An opener that called closed synchronously has already been handled, so the service is not
    // left marked open. For example, an opener that closes at once and returns true yields true
    // with nothing in m_open.
    if (!*closedOnce) {
        m_open.insert(service);
        platform::Trace::event(QStringLiteral("service-shown"), name(service));
    }
    return true;
}

void StageServices::forget(Service service)
{
    // QSet::remove answers true only when the service was there, so a service that is not open is
    // not traced as closed.
    if (m_open.remove(service)) {
        platform::Trace::event(QStringLiteral("service-closed"), name(service));
    }
}

void StageServices::closed(Service service, const std::function<void()>& onClosed)
{
    m_open.remove(service);
    platform::Trace::event(QStringLiteral("service-closed"), name(service));
    if (onClosed) {
        onClosed();
    }
}

void StageServices::resumeIfPaused()
{
    if (m_stage.animationsPaused && m_stage.animationsPaused() && m_stage.resumeAnimations) {
        m_stage.resumeAnimations();
    }
}

// ----------------------------------------------------------------------------- banner

QRect StageServices::bannerFrame()
{
    // Fixed frames in points: 748 by 110 at x 10 on a tablet, 320 by 50 at the origin on a phone.
    return platform::Device::isTablet() ? QRect(10, 0, 748, 110) : QRect(0, 0, 320, 50);
}

void StageServices::initAdsWithProviders(const std::optional<QStringList>& providers)
{
    // Removing first keeps repeated calls from leaving two slots or two controllers.
    removeAds();
    QWidget* stageView = m_stage.controller ? m_stage.controller->view() : nullptr;
    m_adController = std::make_unique<AdViewController>(this, providers);
    m_adParentView = new QWidget(stageView);
    m_adParentView->setObjectName(QStringLiteral("adParentView"));
    m_adParentView->setAttribute(Qt::WA_TranslucentBackground);
    m_adParentView->setGeometry(bannerFrame());
    m_adParentView->show();
    m_adController->setAdParentView(m_adParentView);
}

void StageServices::refreshAdProviders(const std::optional<QStringList>& providers)
{
    if (m_adController) {
        m_adController->setNewAdProviders(providers);
    }
}

void StageServices::setAdParentViewVisible(bool visible)
{
    if (m_adController) {
        m_adController->setAdViewHiddenFlag(!visible);
    }
}

void StageServices::showAds(bool show)
{
    if (m_adController) {
        setAdParentViewVisible(show);
        m_adController->showAds(show);
    }
}

void StageServices::removeAds()
{
    // Through the QPointer: if the stage view already deleted the slot, this deletes null, which
    // does nothing.
    delete m_adParentView.data();
    if (m_adController) {
        // Ads are paused before the controller is destroyed.
        m_adController->setAdsPaused(true);
        m_adController.reset();
    }
}

void StageServices::appWillResignActive()
{
    if (m_adController) {
        m_adController->appWillResignActive();
    }
}

void StageServices::appWillBecameActive()
{
    if (m_adController) {
        m_adController->appWillBecameActive();
    }
}

void StageServices::resetBannerFrame()
{
    if (m_adParentView) {
        m_adParentView->setGeometry(bannerFrame());
    }
}

// ----------------------------------------------------------------------------- full-screen ads

void StageServices::fullScreenAdInit(bool force)
{
    FullScreenStarts& starts = platform::SharedInstance<FullScreenStarts>::orDefault();
    // force restarts the clock even after the first start in the process.
    if (!force && starts.clock) {
        return;
    }
    auto* fullScreen = KsxFullScreenAdController::sharedController();
    if (!fullScreen) {
        return;
    }
    m_fullScreenAdsTime = platform::Clock::shared().now();
    fullScreen->setDelegate(this);
    fullScreen->setHostView(m_stage.controller ? m_stage.controller->view() : nullptr);
    // The flag is set only once a controller exists, so a call made without one leaves the first
    // start to a later call.
    starts.clock = true;
}

void StageServices::loadNewFullScreenAdOnStartup(const std::optional<QStringList>& providers)
{
    FullScreenStarts& starts = platform::SharedInstance<FullScreenStarts>::orDefault();
    // The walk flag is set just before loading, and only when a controller exists.
    if (starts.walk) {
        return;
    }
    auto* fullScreen = KsxFullScreenAdController::sharedController();
    if (!fullScreen) {
        return;
    }
    starts.walk = true;
    fullScreen->setNewAdProviders(providers);
    fullScreen->startNewAdLoadingSeqence();
}

bool StageServices::showFullScreenAd()
{
    // The cheap checks come first, so the network is asked for an ad only when all the others
    // pass. A clock started at 100 s fails at 140 s (40 ≤ 40) and passes at 140.5 s. A time of 0
    // means the clock is not running.
    if (m_didShowFullScreenAd || (m_stage.isRecording && m_stage.isRecording()) || m_fullScreenAdsTime == 0 ||
        platform::Clock::shared().now() - m_fullScreenAdsTime <= kFullScreenAdWait ||
        !KsxFullScreenAdController::sharedController() ||
        !KsxFullScreenAdController::sharedController()->presentFullScreenAd(false)) {
        return false;
    }
    // Zeroing stops the clock, so later calls answer false until fullScreenAdInit restarts it.
    m_fullScreenAdsTime = 0;
    return true;
}

void StageServices::presentFullScreenAd()
{
    if (m_didShowFullScreenAd) {
        return;
    }
    auto* fullScreen = KsxFullScreenAdController::sharedController();
    if (!fullScreen) {
        return;
    }
    // Set before presenting, so this object makes a single attempt whether or not the ad shows.
    m_didShowFullScreenAd = true;
    fullScreen->setHostView(m_stage.controller ? m_stage.controller->view() : nullptr);
    (void)fullScreen->presentFullScreenAd(true);
}

void StageServices::pauseForFullScreenAdDisplay()
{
    // The stage's own handler comes first; without one, the stage is paused with its audio session
    // deactivated.
    if (m_stage.pauseForFullScreenAdDisplay) {
        m_stage.pauseForFullScreenAdDisplay();
    } else if (m_stage.pauseAnimations) {
        m_stage.pauseAnimations(true);
    }
}

void StageServices::resumeAnimations()
{
    if (m_stage.resumeAnimations) {
        m_stage.resumeAnimations();
    }
}
