/*
 * Rotates banner ads through a queue of networks and shows the one that loads in a parent slot. A
 * loading sequence parses the provider list into a queue and asks each network in turn for a view.
 * A view that reports a load is placed in the slot, slides in and starts a refresh timer. A
 * failure or timeout moves on to the next network, and an empty queue also schedules a refresh.
 * Delayed work goes through the shared scheduler under named keys, so pausing can cancel it.
 * Separate flags hold the pause, whether the app is inactive and the pause state from before going
 * inactive.
 */
#include "ads/adviewcontroller.h"

#include "ads/ksxadmanager.h"
#include "platform/ads/simulatedadscript.h"
#include "platform/ads/simulatedbannerview.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/device.h"

#include <QWidget>

namespace {

// The keys this controller's delayed calls are registered under; cancelling a key drops only that
// kind of pending call.
const QString kTimeout = QStringLiteral("adProviderLoadAdTimeout");
const QString kRefresh = QStringLiteral("startNewAdLoadingSeqence");
const QString kNext = QStringLiteral("loadNextAdProviderInQueue");
const QString kYouMiStart = QStringLiteral("requestNewAd_YouMi_loadAd");
const QString kSlide = QStringLiteral("animateAdBannerOn");

// The slide-in moves 6 times, 0.05 seconds apart, taking 0.3 seconds in all.
constexpr int kSlideSteps = 6;
constexpr double kSlideStep = 0.05;

platform::Scheduler& scheduler()
{
    return platform::Scheduler::shared();
}

bool tablet()
{
    return platform::Device::isTablet();
}

QSize bannerSize()
{
    return tablet() ? QSize(728, 90) : QSize(320, 50);
}

QString sizeText(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

AdViewController::AdViewController(AdViewControllerDelegate* delegate,
                                   const std::optional<QStringList>& providers)
    : m_delegate(delegate)
{
    // Ads stay off when the app becomes active until showAds(true) clears this flag;
    // appWillBecameActive only unpauses when it is false.
    m_adsPausedBeforeResignActive = true;
    setNewAdProviders(providers);
    startNewAdLoadingSeqence();
}

AdViewController::~AdViewController()
{
    m_adsPaused = true;
    // A null result skips cancelling, since no scheduler instance exists to hold calls for this
    // controller.
    if (auto* s = platform::SharedInstance<platform::Scheduler>::get()) {
        s->cancelAll(this);
    }
    // The network views are detached and sent their stop calls first, before the house ad's
    // delegate is cleared, the YouMi view removed and the rest deleted.
    for (auto* view : {m_adInMobi.data(), m_adMM.data(), m_adMobclix.data(), m_adGoogleAdMob.data()}) {
        if (view) {
            view->detach();
        }
    }
    if (m_adMM) {
        m_adMM->call(QStringLiteral("refresh timer off"));
    }
    if (m_adMobclix) {
        m_adMobclix->call(QStringLiteral("cancel ad"));
    }
    // The house ad's own delayed reports and requests outlive a pause: it must not report to a
    // controller that is gone.
    if (m_adKestrix) {
        m_adKestrix->setDelegate(nullptr);
    }
    removeYouMiAd();
    for (QWidget* view :
         {static_cast<QWidget*>(m_adInMobi.data()), static_cast<QWidget*>(m_adMM.data()),
          static_cast<QWidget*>(m_adMobclix.data()), static_cast<QWidget*>(m_adGoogleAdMob.data()),
          static_cast<QWidget*>(m_adKestrix.data())}) {
        delete view;
    }
}

void AdViewController::setNewAdProviders(const std::optional<QStringList>& providers)
{
    // With no list the four defaults are used, and "ksxdefault" is appended to every list so the
    // house ad is tried last; a list that already names it tries it twice.
    m_adProviders =
        providers.value_or(QStringList{QStringLiteral("iad"), QStringLiteral("inmobi"),
                                       QStringLiteral("admob"), QStringLiteral("millenialmedia")});
    m_adProviders << QStringLiteral("ksxdefault");
}

void AdViewController::startNewAdLoadingSeqence()
{
    // Paused or inactive, nothing starts; the resume paths call this again.
    if (m_adsPaused || m_didAppResignActive) {
        return;
    }
    const std::vector<AdProvider> providers = AdProvider::providersFromStrings(m_adProviders);
    // The queue is rebuilt from the whole list on every sequence, so each refresh starts over at
    // the first network.
    m_adProvidersQueue.assign(providers.begin(), providers.end());
    loadNextAdProviderInQueue();
}

void AdViewController::scheduleNextAdProviderInQueue()
{
    // Cancelling first keeps at most one pending call under kNext.
    scheduler().cancel(this, kNext);
    scheduler().after(
        10.0, this, [this] { loadNextAdProviderInQueue(); }, kNext);
}

void AdViewController::loadNextAdProviderInQueue()
{
    // A network that produces no view moves on at once, so the walk is a loop, not a recursion.
    while (!m_adsPaused) {
        if (m_adProvidersQueue.empty()) {
            scheduleNewAdRefresh();
            return;
        }
        const AdProvider provider = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        bool alreadyLoaded = false;
        // A network with no banner here returns null and is skipped.
        QWidget* ad = requestNewAdOfType(provider, &alreadyLoaded);
        if (!ad) {
            continue;
        }
        m_currentAd = ad;
        m_currentProvider = provider;
        // A YouMi view that already has its ad will not report again, so the load is handled now;
        // any other view gets a timeout.
        if (alreadyLoaded) {
            adProviderDidLoadAd(ad);
        } else {
            scheduleAdLoadTimeOut();
        }
        return;
    }
}

QWidget* AdViewController::requestNewAdOfType(const AdProvider& provider, bool* alreadyLoaded)
{
    // Cleared so that the new view's load report is accepted.
    m_isAdLoaded = false;
    *alreadyLoaded = false;
    switch (provider.providerId()) {
    case AdProvider::kInMobi:
        return requestNewAd_InMobi();
    case AdProvider::kMobclix:
        return requestNewAd_Mobclix();
    case AdProvider::kMillennialMedia:
        return requestNewAd_MMedia();
    case AdProvider::kKestrix:
    case AdProvider::kKestrixPost:
    case AdProvider::kKsxDefault:
        // Both house-ad ids and the default share one house view, whose provider is swapped when
        // it is reused.
        return requestNewAd_Kestrix(provider);
    case AdProvider::kAdMob:
        return requestNewAd_AdMobByGoogle();
    case AdProvider::kYouMi:
        return requestNewAd_YouMi(alreadyLoaded);
    default:
        // iAd and InMobi 3D have no banner here; the full-screen-only networks none at all.
        return nullptr;
    }
}

platform::SimulatedBannerView* AdViewController::makeNetworkView(const QString& network, const QString& title,
                                                                 QSize size, const QVariantMap& parameters)
{
    auto* view = new platform::SimulatedBannerView(network, title, size, parameters);
    // Reports arrive through a guard that turns null once the view is deleted, and the handlers
    // ignore null; the listener's four parts are loaded, failed, full screen opened and full
    // screen closed.
    QPointer<QWidget> guard(view);
    view->setListener(
        {[this, guard] { adProviderDidLoadAd(guard); }, [this, guard] { adProviderDidFailToLoadAd(guard); },
         [this] { pauseForFullScreenAdDisplay(); }, [this] { resumeAfterFullScreenAdDisplay(); }});
    return view;
}

QWidget* AdViewController::requestNewAd_InMobi()
{
    if (!m_adInMobi) {
        const QSize size = bannerSize();
        m_adInMobi = makeNetworkView(QStringLiteral("inmobi"), QStringLiteral("InMobi"), size,
                                     {{QStringLiteral("frame"), QStringLiteral("0,0,") + sizeText(size)},
                                      {QStringLiteral("sizeCode"), tablet() ? 11 : 15},
                                      {QStringLiteral("appId"), KsxAdManager::getInMobiSiteId()},
                                      {QStringLiteral("refreshInterval"), -1},
                                      {QStringLiteral("animationType"), 0},
                                      {QStringLiteral("rootViewController"), QStringLiteral("main")}});
        // No modal screen reports come from this network.
        m_adInMobi->setListener(
            {[this, g = QPointer<QWidget>(m_adInMobi.data())] { adProviderDidLoadAd(g); },
             [this, g = QPointer<QWidget>(m_adInMobi.data())] { adProviderDidFailToLoadAd(g); },
             {},
             {}});
        // The first request creates and loads the view; later ones reload the same view.
        m_adInMobi->load(QStringLiteral("load request"), {{QStringLiteral("locationInquiry"), false}});
    } else {
        m_adInMobi->load(QStringLiteral("reload request"), {{QStringLiteral("locationInquiry"), false}});
    }
    return m_adInMobi;
}

QWidget* AdViewController::requestNewAd_Mobclix()
{
    // The view is made once, but the setup calls are repeated on every request before asking for
    // an ad.
    KsxAdManager::initMobclix();
    if (!m_adMobclix) {
        const QSize size = bannerSize();
        m_adMobclix = makeNetworkView(QStringLiteral("mobclix"), QStringLiteral("Mobclix"), size,
                                      {{QStringLiteral("frame"), QStringLiteral("0,0,") + sizeText(size)}});
    }
    m_adMobclix->call(QStringLiteral("set delegate"));
    m_adMobclix->call(QStringLiteral("refresh time"), {{QStringLiteral("seconds"), -1}});
    m_adMobclix->call(QStringLiteral("view controller"),
                      {{QStringLiteral("viewController"), QStringLiteral("main")}});
    // The network asks whether it may play its ads by itself: it may not.
    m_adMobclix->call(QStringLiteral("may autoplay"), {{QStringLiteral("answer"), false}});
    m_adMobclix->load(QStringLiteral("get ad"));
    return m_adMobclix;
}

QWidget* AdViewController::requestNewAd_MMedia()
{
    if (!m_adMM) {
        // The phone banner here is 320x53, not the usual 320x50.
        const QSize size = tablet() ? QSize(728, 90) : QSize(320, 53);
        m_adMM = makeNetworkView(QStringLiteral("millennialmedia"), QStringLiteral("Millennial Media"), size,
                                 {{QStringLiteral("adType"), 1},
                                  {QStringLiteral("frame"), QStringLiteral("0,0,") + sizeText(size)},
                                  {QStringLiteral("apid"), KsxAdManager::getMMediaSiteId()},
                                  {QStringLiteral("refreshTimer"), false}});
        m_adMM->load(QStringLiteral("load"));
        m_adMM->call(QStringLiteral("refresh timer off"));
        m_adMM->call(QStringLiteral("may use accelerometer"), {{QStringLiteral("answer"), true}});
    } else {
        m_adMM->load(QStringLiteral("refresh"));
    }
    return m_adMM;
}

QWidget* AdViewController::requestNewAd_Kestrix(const AdProvider& provider)
{
    if (!m_adKestrix) {
        // The house view is created with this request's provider; later requests set the provider
        // again and refresh.
        m_adKestrix = new KestrixAdView(
            provider, tablet() ? KestrixAdView::kFormatTablet : KestrixAdView::kFormatPhone, this);
    } else {
        m_adKestrix->setAdProvider(provider);
        m_adKestrix->refreshAd();
    }
    return m_adKestrix;
}

QWidget* AdViewController::requestNewAd_AdMobByGoogle()
{
    if (!m_adGoogleAdMob) {
        const QSize size = bannerSize();
        m_adGoogleAdMob = makeNetworkView(QStringLiteral("admob"), QStringLiteral("AdMob"), size,
                                          {{QStringLiteral("frame"), QStringLiteral("0,0,") + sizeText(size)},
                                           {QStringLiteral("rootViewController"), QStringLiteral("main")},
                                           {QStringLiteral("adUnitId"), KsxAdManager::getAdMobSiteId()}});
    }
    m_adGoogleAdMob->load(QStringLiteral("load default request"));
    return m_adGoogleAdMob;
}

QWidget* AdViewController::requestNewAd_YouMi(bool* alreadyLoaded)
{
    // The network serves only devices that can place calls.
    if (!platform::SimulatedAdScript::shared().telephony()) {
        return nullptr;
    }
    if (!m_adYouMi) {
        const QSize size = bannerSize();
        auto* view =
            new platform::SimulatedBannerView(QStringLiteral("youmi"), QStringLiteral("YouMi"), size,
                                              {{QStringLiteral("contentSizeId"), tablet() ? 5 : 1},
                                               {QStringLiteral("appId"), KsxAdManager::getYouMiAppId()},
                                               {QStringLiteral("appSecret"), KsxAdManager::getYouMiAppKey()},
                                               {QStringLiteral("border"), false},
                                               {QStringLiteral("translucent"), false},
                                               {QStringLiteral("roundedCorners"), true}});
        QPointer<QWidget> guard(view);
        // Its listener is built here instead of by makeNetworkView so that only the first load of
        // a view is reported.
        view->setListener({[this, guard] {
                               // Only a view's first ad counts.
                               if (m_adYouMiIsLoaded) {
                                   return;
                               }
                               m_adYouMiIsLoaded = true;
                               adProviderDidLoadAd(guard);
                           },
                           [this, guard] { adProviderDidFailToLoadAd(guard); },
                           [this] { pauseForFullScreenAdDisplay(); },
                           [this] { resumeAfterFullScreenAdDisplay(); }});
        m_adYouMi = view;
        // Loading starts 0.01 seconds later under kYouMiStart, so a pause before then cancels it,
        // and the view is checked because removeYouMiAd may have deleted it meanwhile.
        scheduler().after(
            0.01, this,
            [this] {
                if (m_adYouMi) {
                    m_adYouMi->load(QStringLiteral("start"));
                }
            },
            kYouMiStart);
    }
    m_adYouMi->call(QStringLiteral("use location"), {{QStringLiteral("answer"), false}});
    *alreadyLoaded = m_adYouMiIsLoaded;
    return m_adYouMi;
}

void AdViewController::adProviderDidLoadAd(QWidget* ad)
{
    // Reports are dropped while paused, once this round's ad is loaded, or from any view but the
    // current one, such as a late report from a network that already timed out.
    if (m_adsPaused || m_isAdLoaded || !ad || ad != m_currentAd) {
        return;
    }
    scheduler().cancel(this, kTimeout);
    m_isAdLoaded = true;
    platform::Trace::event(QStringLiteral("banner-shown"), currentAdKey());
    addAdToParentView();
    scheduleNewAdRefresh();
}

void AdViewController::adProviderDidFailToLoadAd(QWidget* ad)
{
    // Unlike a load, a failure is honoured even after the current ad loaded, and it moves the walk
    // on to the next network in the queue.
    if (m_adsPaused || !ad || ad != m_currentAd) {
        return;
    }
    scheduler().cancel(this, kTimeout);
    loadNextAdProviderInQueue();
}

void AdViewController::scheduleAdLoadTimeOut()
{
    scheduler().cancel(this, kTimeout);
    // The house ad waits kHouseAdLoadTimeout, and every other network waits kLoadTimeout.
    const double delay = (m_currentAd && m_currentAd == m_adKestrix) ? kHouseAdLoadTimeout : kLoadTimeout;
    scheduler().after(
        delay, this, [this] { adProviderLoadAdTimeout(); }, kTimeout);
}

void AdViewController::adProviderLoadAdTimeout()
{
    // A timeout that arrives after a load is ignored; otherwise it is handled as a failure of the
    // current view.
    if (m_currentAd && !m_isAdLoaded) {
        platform::Trace::event(QStringLiteral("banner-timeout"), currentAdKey());
        adProviderDidFailToLoadAd(m_currentAd);
    }
}

void AdViewController::scheduleNewAdRefresh()
{
    scheduler().cancel(this, kRefresh);
    // A YouMi banner keeps its own refresh delay; when the delay ends a whole new sequence starts.
    const double delay = (m_currentAd && m_currentAd == m_adYouMi) ? kYouMiRefreshDelay : kRefreshDelay;
    scheduler().after(
        delay, this, [this] { startNewAdLoadingSeqence(); }, kRefresh);
}

QString AdViewController::currentAdKey() const
{
    // No current ad or provider gives an empty key in traces.
    if (!m_currentAd || !m_currentProvider) {
        return QString();
    }
    return AdProvider::keyForId(m_currentProvider->providerId());
}

// Only the five network views are returned; the house ad and any other id give null.
platform::SimulatedBannerView* AdViewController::networkView(int providerId) const
{
    switch (providerId) {
    case AdProvider::kInMobi:
        return m_adInMobi;
    case AdProvider::kMobclix:
        return m_adMobclix;
    case AdProvider::kMillennialMedia:
        return m_adMM;
    case AdProvider::kAdMob:
        return m_adGoogleAdMob;
    case AdProvider::kYouMi:
        return m_adYouMi;
    default:
        return nullptr;
    }
}

// A null parent just clears the slot; a later call with a parent places the current ad.
void AdViewController::setAdParentView(QWidget* view)
{
    m_view = view;
    if (!view) {
        return;
    }
    // Child widgets are clipped to their parent: the slide-in starts outside the slot, unseen.
    if (m_currentAd) {
        addAdToParentView();
    }
}

bool AdViewController::hasAdToDisplay() const
{
    // Any direct child counts, whether or not it is the current ad.
    return m_view && !m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

void AdViewController::setAdViewHiddenFlag(bool hidden)
{
    m_adViewHiddenFlag = hidden;
    if (m_view) {
        // The slot stays hidden while the flag is set or ads should not be shown.
        m_view->setHidden(hidden || !shouldShowAd());
    }
}

void AdViewController::setAdsPaused(bool paused)
{
    // Pausing cancels timeouts, refreshes, queued steps and YouMi starts, but not the slide, so a
    // running slide-in finishes; unpausing only clears the flag, and callers restart the sequence.
    m_adsPaused = paused;
    if (paused) {
        scheduler().cancel(this, kTimeout);
        scheduler().cancel(this, kRefresh);
        scheduler().cancel(this, kNext);
        scheduler().cancel(this, kYouMiStart);
    }
}

void AdViewController::showAds(bool show)
{
    if (show) {
        m_adsPausedBeforeResignActive = false;
        appWillBecameActive();
    } else {
        appWillResignActive();
    }
}

void AdViewController::appWillResignActive()
{
    // The pause state from before going inactive is kept so becoming active can restore it; the
    // YouMi view is deleted.
    m_adsPausedBeforeResignActive = m_adsPaused;
    setAdsPaused(true);
    m_didAppResignActive = true;
    removeYouMiAd();
}

void AdViewController::appWillBecameActive()
{
    m_didAppResignActive = false;
    if (!m_adsPausedBeforeResignActive) {
        setAdsPaused(false);
        startNewAdLoadingSeqence();
    }
}

void AdViewController::pauseForFullScreenAdDisplay()
{
    setAdsPaused(true);
    if (m_delegate) {
        m_delegate->pauseForFullScreenAdDisplay();
    }
}

void AdViewController::resumeAfterFullScreenAdDisplay()
{
    // Closing a full-screen ad unpauses only while the app is active, and the restart below
    // returns at once if it is not.
    if (!m_didAppResignActive) {
        setAdsPaused(false);
    }
    m_adsPausedBeforeResignActive = false;
    if (m_delegate) {
        m_delegate->resumeAnimations();
    }
    startNewAdLoadingSeqence();
}

QRect AdViewController::getParentViewFrameForAd(const QWidget* ad) const
{
    // The slot is centred on a fixed screen width: a phone gets 320x50 at x 80 on 480, a tablet
    // 728x90 at x 148 on 1024, and an unknown tablet view 748x110 at x 138.
    QSize size(320, 50);
    if (tablet()) {
        const bool known = ad && (ad == m_adMobclix || ad == m_adMM || ad == m_adInMobi ||
                                  ad == m_adKestrix || ad == m_adGoogleAdMob || ad == m_adYouMi);
        size = known ? QSize(728, 90) : QSize(748, 110);
    }
    const int screenWidth = tablet() ? 1024 : 480;
    return QRect((screenWidth - size.width()) / 2, 0, size.width(), size.height());
}

void AdViewController::removeFromSlot(QWidget* ad)
{
    // Only a view that has a parent is hidden and detached.
    if (ad && ad->parentWidget()) {
        ad->hide();
        ad->setParent(nullptr);
    }
}

void AdViewController::addAdToParentView()
{
    if (!m_view) {
        return;
    }
    const auto children = m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Every child except the current ad leaves the slot, and the current ad leaves too when
        // ads should not be shown.
        if (child != m_currentAd || !shouldShowAd()) {
            removeFromSlot(child);
        }
    }
    if (!shouldShowAd()) {
        m_view->hide();
        return;
    }
    m_view->setHidden(m_adViewHiddenFlag);
    // A loaded YouMi view that is no longer current is deleted, which also clears its loaded flag.
    if (m_adYouMiIsLoaded && m_adYouMi && m_currentAd != m_adYouMi) {
        removeYouMiAd();
    }
    QWidget* ad = m_currentAd;
    // A view already in the slot keeps its place, with no second slide.
    if (ad->parentWidget()) {
        return;
    }
    QRect frame = ad->geometry();
    // A frame at y of -10 or more is moved up by its height to start above the slot: a 50-high
    // banner at 0 starts at -50 and slides to 0.
    if (frame.y() >= -10) {
        frame.translate(0, -frame.height());
    }
    m_view->setGeometry(getParentViewFrameForAd(ad));
    ad->setParent(m_view);
    ad->setGeometry(frame);
    ad->show();
    slideIn(ad, frame.y(), frame.y() + frame.height());
}

void AdViewController::slideIn(QWidget* ad, int fromY, int toY)
{
    // The banner slides down into the slot over a few frames of the program's clock.
    scheduler().cancel(this, kSlide);
    QPointer<QWidget> guard(ad);
    // The lambda is not mutable, so the step count lives in shared storage that each run can
    // increment.
    auto step = std::make_shared<int>(0);
    scheduler().every(
        kSlideStep, this,
        [this, guard, step, fromY, toY] {
            ++*step;
            if (guard) {
                // Integer division: from -50 to 0, step 1 gives -50 + 50 * 1 / 6 = -42, and step 6
                // lands exactly on 0.
                guard->move(guard->x(), fromY + (toY - fromY) * *step / kSlideSteps);
            }
            // The repeat stops after the sixth step or as soon as the view is gone.
            if (!guard || *step >= kSlideSteps) {
                scheduler().cancel(this, kSlide);
            }
        },
        kSlide);
}

void AdViewController::removeYouMiAd()
{
    // The loaded flag is cleared even when no view exists.
    m_adYouMiIsLoaded = false;
    if (!m_adYouMi) {
        return;
    }
    // The view goes away: it must not stay behind as the current ad.
    if (m_currentAd == m_adYouMi) {
        m_currentAd = nullptr;
        m_currentProvider.reset();
        m_isAdLoaded = false;
    }
    m_adYouMi->detach();
    delete m_adYouMi.data();
}
