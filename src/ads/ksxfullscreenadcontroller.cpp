/*
 * Walks full-screen ad networks one at a time and later shows whichever has an ad ready.
 * startNewAdLoadingSeqence turns the provider strings into a queue. loadNextAdProviderInQueue pops
 * providers until one accepts a request, records it as m_currentAd and arms a timeout on the
 * shared Scheduler. Network callbacks reach adProviderDidLoadAd or adProviderDidFailToLoadAd
 * through onMainThread; both ignore any report that does not equal m_currentAd, and a failure
 * moves on to the next provider. While an ad is on screen, m_adsPaused blocks walking, reports and
 * new presentations until resumeAfterFullScreenAdDisplay.
 */
#include "ads/ksxfullscreenadcontroller.h"

#include "ads/ksxadmanager.h"
#include "ads/ksxflurryids.h"
#include "ksx/ksxanalitics.h"
#include "platform/ads/simulatedfeednetwork.h"
#include "platform/ads/simulatedinterstitial.h"
#include "platform/ads/simulatedquerynetwork.h"
#include "platform/ads/simulatedvideotakeover.h"
#include "platform/foundation/racehandover.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/device.h"

#include <QThread>

namespace {

// Scheduler job names. Cancelling by (this, name) before scheduling keeps at most one timeout and
// one pending step alive at a time.
const QString kTimeout = QStringLiteral("adProviderLoadAdTimeout");
const QString kNext = QStringLiteral("loadNextAdProviderInQueue");

} // namespace

KsxFullScreenAdController::KsxFullScreenAdController() = default;

// The scheduled lambdas capture this, so every job owned by the controller is cancelled here.
// get() can return null, so the cancel only runs when a scheduler is still installed.
KsxFullScreenAdController::~KsxFullScreenAdController()
{
    if (auto* scheduler = platform::SharedInstance<platform::Scheduler>::get()) {
        scheduler->cancelAll(this);
    }
}

KsxFullScreenAdController* KsxFullScreenAdController::sharedController()
{
    return platform::SharedInstance<KsxFullScreenAdController>::get();
}

void KsxFullScreenAdController::setNewAdProviders(const std::optional<QStringList>& providers)
{
    // Passing nullopt empties the list, so a later walk or presentFullScreenAd finds no providers.
    m_adProviders = providers.value_or(QStringList());
}

void KsxFullScreenAdController::startNewAdLoadingSeqence()
{
    // A call made while an ad covers the screen does nothing and is not remembered for later.
    if (m_adsPaused) {
        return;
    }
    // The queue is rebuilt from scratch, discarding whatever an earlier walk left. Providers are
    // tried in list order.
    const std::vector<AdProvider> providers = AdProvider::providersFromStrings(m_adProviders);
    m_adProvidersQueue.assign(providers.begin(), providers.end());
    loadNextAdProviderInQueue();
}

void KsxFullScreenAdController::scheduleNextAdProviderInQueue()
{
    auto& s = platform::Scheduler::shared();
    // Cancel-then-schedule collapses repeated calls: two calls half a second apart produce a
    // single step, one second after the second call.
    s.cancel(this, kNext);
    s.after(
        1.0, this, [this] { loadNextAdProviderInQueue(); }, kNext);
}

void KsxFullScreenAdController::loadNextAdProviderInQueue()
{
    // Providers whose request returns nullopt are skipped in the same pass; examples are FAAD on a
    // tablet and an unknown id. If a pause begins, the loop ends and leaves the rest of the queue
    // untouched.
    while (!m_adsPaused) {
        if (m_adProvidersQueue.empty()) {
            // With the queue exhausted, clearing the current ad makes any late report from the
            // last network fail the identity check in both handlers.
            m_currentAd.reset();
            m_currentProviderId.reset();
            return;
        }
        const AdProvider provider = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        bool alreadyLoaded = false;
        const std::optional<AdRef> ad = requestNewAdOfType(provider, &alreadyLoaded);
        if (!ad) {
            continue;
        }
        // Must be set before adProviderDidLoadAd below, because that handler accepts only a report
        // equal to m_currentAd.
        m_currentAd = ad;
        m_currentProviderId = provider.providerId();
        if (alreadyLoaded) {
            adProviderDidLoadAd(*ad);
        } else {
            auto& s = platform::Scheduler::shared();
            // If the ad is still not loaded after kLoadTimeout seconds, the timeout treats
            // whatever request is current as failed, which moves the walk on.
            s.cancel(this, kTimeout);
            s.after(
                kLoadTimeout, this,
                [this] {
                    if (m_currentAd && !m_isAdLoaded) {
                        adProviderDidFailToLoadAd(*m_currentAd);
                    }
                },
                kTimeout);
        }
        return;
    }
}

std::optional<KsxFullScreenAdController::AdRef>
KsxFullScreenAdController::requestNewAdOfType(const AdProvider& provider, bool* alreadyLoaded)
{
    // Reset per request, so the timeout and the load handler judge this provider rather than the
    // previous one's success.
    m_isAdLoaded = false;
    *alreadyLoaded = false;
    switch (provider.providerId()) {
    case AdProvider::kInMobi:
    case AdProvider::kMobclix:
    case AdProvider::kMillennialMedia:
    case AdProvider::kAdMob:
        // Only this branch can set alreadyLoaded; the FAAD, ChartBoost and Flurry Clips requests
        // always wait for a callback.
        return requestInterstitial(provider.providerId(), alreadyLoaded);
    case AdProvider::kFAAD:
        return requestNewAdOfType_FAAD();
    case AdProvider::kChartBoost:
        return requestNewAdOfType_ChartBoost();
    case AdProvider::kFlurryClips:
        return requestNewAdOfType_FlurryClips();
    default:
        return std::nullopt;
    }
}

// Only looks up an existing object and never creates one. It returns null for a provider not yet
// requested.
platform::SimulatedInterstitial* KsxFullScreenAdController::interstitial(int providerId) const
{
    switch (providerId) {
    case AdProvider::kInMobi:
        return m_adInMobi.get();
    case AdProvider::kMobclix:
        return m_adMobclix.get();
    case AdProvider::kMillennialMedia:
        return m_adMM.get();
    case AdProvider::kAdMob:
        return m_adGoogleAdMob.get();
    default:
        return nullptr;
    }
}

// Any id other than InMobi, Mobclix or Millennial Media gets the AdMob object; requestInterstitial
// passes only those four ids.
platform::SimulatedInterstitial* KsxFullScreenAdController::makeInterstitial(int providerId)
{
    std::unique_ptr<platform::SimulatedInterstitial> made;
    switch (providerId) {
    case AdProvider::kInMobi:
        made = std::make_unique<platform::SimulatedInterstitial>(
            QStringLiteral("inmobi"), QStringLiteral("InMobi"),
            QVariantMap{{QStringLiteral("appId"), KsxAdManager::getInMobiSiteId()}});
        break;
    case AdProvider::kMobclix:
        made = std::make_unique<platform::SimulatedInterstitial>(QStringLiteral("mobclix"),
                                                                 QStringLiteral("Mobclix"), QVariantMap{});
        break;
    case AdProvider::kMillennialMedia:
        made = std::make_unique<platform::SimulatedInterstitial>(
            QStringLiteral("millennialmedia"), QStringLiteral("Millennial Media"),
            QVariantMap{{QStringLiteral("adType"), 5},
                        {QStringLiteral("apid"), KsxAdManager::getMMediaSiteId()},
                        {QStringLiteral("loadAtOnce"), false}});
        break;
    default:
        made = std::make_unique<platform::SimulatedInterstitial>(
            QStringLiteral("admob"), QStringLiteral("AdMob"),
            QVariantMap{{QStringLiteral("adUnitId"), KsxAdManager::getAdMobInterstitialSiteId()}});
        break;
    }
    // The new object's address becomes the request's identity. Reports carry it with an empty hook
    // so the handlers can match them against m_currentAd.
    const QObject* self = made.get();
    made->setListener(
        {[this, self] { onMainThread([this, self] {
                            adProviderDidLoadAd({self, {}});
                        }); },
         [this, self] { onMainThread([this, self] {
                            adProviderDidFailToLoadAd({self, {}});
                        }); },
         [this] { pauseForFullScreenAdDisplay(); }, [this] { resumeAfterFullScreenAdDisplay(); }});
    // The raw pointer is taken before `made` is moved into its member and left empty.
    platform::SimulatedInterstitial* raw = made.get();
    switch (providerId) {
    case AdProvider::kInMobi:
        m_adInMobi = std::move(made);
        break;
    case AdProvider::kMobclix:
        m_adMobclix = std::move(made);
        break;
    case AdProvider::kMillennialMedia:
        m_adMM = std::move(made);
        break;
    default:
        m_adGoogleAdMob = std::move(made);
        break;
    }
    return raw;
}

std::optional<KsxFullScreenAdController::AdRef>
KsxFullScreenAdController::requestInterstitial(int providerId, bool* alreadyLoaded)
{
    if (providerId == AdProvider::kMobclix) {
        KsxAdManager::initMobclix();
    }
    // Each interstitial object is created once per provider and reused on later walks.
    platform::SimulatedInterstitial* ad = interstitial(providerId);
    if (!ad) {
        ad = makeInterstitial(providerId);
    }
    // InMobi and AdMob report a cached ad immediately. Mobclix and Millennial Media always issue a
    // load and wait for its callback.
    switch (providerId) {
    case AdProvider::kInMobi:
        // State 2: an ad is ready.
        if (ad->isReady()) {
            *alreadyLoaded = true;
        } else {
            ad->load(QStringLiteral("load request"), {{QStringLiteral("locationInquiry"), false}});
        }
        break;
    case AdProvider::kMobclix:
        ad->load(QStringLiteral("request ad"));
        break;
    case AdProvider::kMillennialMedia:
        ad->load(QStringLiteral("fetch into cache"));
        break;
    default:
        if (ad->isReady()) {
            *alreadyLoaded = true;
        } else {
            ad->load(QStringLiteral("load default request"));
        }
        break;
    }
    // The pointer here is the same `self` captured by the listener, so that listener's reports
    // match this request.
    return AdRef{ad, {}};
}

std::optional<KsxFullScreenAdController::AdRef> KsxFullScreenAdController::requestNewAdOfType_FAAD()
{
    // A phone-only network, connected once per process.
    if (platform::Device::isTablet() || m_faadConnected) {
        // A second FAAD request returns nullopt, so later walks skip FAAD. m_areFAADAdsAvailable
        // remains the only record of the first connection's outcome.
        return std::nullopt;
    }
    // Set before connecting, so the once-only rule holds whatever this connection's outcome turns
    // out to be.
    m_faadConnected = true;
    m_faad = std::make_unique<platform::SimulatedFeedNetwork>(QStringLiteral("faad"), QStringLiteral("FAAD"));
    const QObject* self = m_faad.get();
    // Clearing the listener once an outcome is known stops further callbacks from this request.
    // presentProvider installs its own listener later.
    auto stopObserving = [this] {
        if (m_faad) {
            m_faad->setListener({});
        }
    };
    // The first callback asks for feeds. The others stop observing and report: a non-empty feed
    // list counts as loaded and sets m_areFAADAdsAvailable, while an empty list or either error
    // counts as failed.
    m_faad->setListener({[this] {
                             if (m_faad) {
                                 m_faad->requestFeeds(QStringLiteral("adFeedsReceived"));
                             }
                         },
                         [this, self, stopObserving] {
                             stopObserving();
                             onMainThread([this, self] { adProviderDidFailToLoadAd({self, {}}); });
                         },
                         [this, self, stopObserving](const QVariantList& feeds) {
                             stopObserving();
                             if (!feeds.isEmpty()) {
                                 m_areFAADAdsAvailable = true;
                                 onMainThread([this, self] { adProviderDidLoadAd({self, {}}); });
                             } else {
                                 onMainThread([this, self] { adProviderDidFailToLoadAd({self, {}}); });
                             }
                         },
                         [this, self, stopObserving] {
                             stopObserving();
                             onMainThread([this, self] { adProviderDidFailToLoadAd({self, {}}); });
                         },
                         {}});
    m_faad->connectWithKeys(KsxAdManager::getFAADIntegrationKey(), KsxAdManager::getFAADSecretKey());
    return AdRef{self, {}};
}

std::optional<KsxFullScreenAdController::AdRef> KsxFullScreenAdController::requestNewAdOfType_ChartBoost()
{
    // The object is created once, but it is configured, given a delegate, installed and asked for
    // an interstitial on every request.
    if (!m_chartBoost) {
        m_chartBoost = std::make_unique<platform::SimulatedQueryNetwork>(QStringLiteral("chartboost"),
                                                                         QStringLiteral("Chartboost"));
    }
    const QObject* self = m_chartBoost.get();
    m_chartBoost->configure({{QStringLiteral("appId"), KsxAdManager::getChartBoostAppId()},
                             {QStringLiteral("appSignature"), KsxAdManager::getChartBoostSignature()},
                             {QStringLiteral("caching"), true}});
    m_chartBoost->setDelegate({[] { return true; },
                               [this, self](const QString& view) {
                                   // Kept for later: the stage decides when an ad may cover it.
                                   m_adChartBoostView = view;
                                   // The stored view name is what presentProvider later shows; an
                                   // empty name means nothing is ready.
                                   onMainThread([this, self] { adProviderDidLoadAd({self, {}}); });
                                   return false;
                               },
                               [this, self] {
                                   onMainThread([this, self] { adProviderDidFailToLoadAd({self, {}}); });
                               },
                               [this](const QString&) {
                                   // Clearing the view makes presentProvider report ChartBoost as
                                   // not ready until the next load.
                                   m_adChartBoostView.clear();
                                   resumeAfterFullScreenAdDisplay();
                               },
                               {},
                               {}});
    m_chartBoost->install();
    m_chartBoost->loadInterstitial();
    return AdRef{self, {}};
}

std::optional<KsxFullScreenAdController::AdRef> KsxFullScreenAdController::requestNewAdOfType_FlurryClips()
{
    if (!m_flurry) {
        m_flurry = std::make_unique<platform::SimulatedVideoTakeover>(QStringLiteral("flurryclips"),
                                                                      QStringLiteral("Flurry Clips"));
    }
    // The video delegate and session are set up once, while a fetch is issued on every request.
    if (!m_flurrySessionStarted) {
        m_flurrySessionStarted = true;
        m_flurry->enableVideoAds();
        m_flurry->setVideoDelegate(
            {[this](const QString& hook) {
                 // Video reports identify themselves by hook instead of by object. {nullptr, hook}
                 // equals the returned AdRef only when the hook is kSponsorVideoAd.
                 onMainThread([this, hook] { adProviderDidLoadAd({nullptr, hook}); });
             },
             [this](const QString& hook) {
                 onMainThread([this, hook] { adProviderDidFailToLoadAd({nullptr, hook}); });
             },
             [this](const QString&) { pauseForFullScreenAdDisplay(); },
             [this](const QString&) { resumeAfterFullScreenAdDisplay(); }});
        m_flurry->startSession(KsxFlurryIds::getFlurryId());
    }
    m_flurry->fetch(kSponsorVideoAd);
    return AdRef{nullptr, kSponsorVideoAd};
}

void KsxFullScreenAdController::onMainThread(std::function<void()> fn)
{
    // thread() is the thread the controller lives on. From any other thread, fn is queued to this
    // object, and Qt discards it if the controller is destroyed first.
    if (QThread::currentThread() == thread()) {
        fn();
    } else {
        QMetaObject::invokeMethod(this, platform::HandedCall(std::move(fn)), Qt::QueuedConnection);
    }
}

void KsxFullScreenAdController::adProviderDidLoadAd(const AdRef& ad)
{
    // Drops a report during a pause, a second load report, or one from a provider that is no
    // longer current. Example: InMobi timed out and the walk moved to ChartBoost. A late InMobi
    // report {inmobiObject, ""} differs from {chartBoostObject, ""} and is ignored.
    if (m_adsPaused || m_isAdLoaded || !m_currentAd || !(*m_currentAd == ad)) {
        return;
    }
    // A loaded ad ends the walk, and the rest of the queue stays unused.
    platform::Scheduler::shared().cancel(this, kTimeout);
    m_isAdLoaded = true;
}

void KsxFullScreenAdController::adProviderDidFailToLoadAd(const AdRef& ad)
{
    // There is no m_isAdLoaded check here, so a failure reported for the current ad even after it
    // loaded still advances the walk.
    if (m_adsPaused || !m_currentAd || !(*m_currentAd == ad)) {
        return;
    }
    platform::Scheduler::shared().cancel(this, kTimeout);
    // The next provider is tried at once rather than through scheduleNextAdProviderInQueue.
    loadNextAdProviderInQueue();
}

bool KsxFullScreenAdController::presentFullScreenAd(bool show)
{
    if (m_adsPaused) {
        return false;
    }
    // Re-parses the full list instead of using the queue, so providers the walk skipped or saw
    // fail are still asked. The first ready one in list order wins.
    for (const AdProvider& provider : AdProvider::providersFromStrings(m_adProviders)) {
        if (presentProvider(provider.providerId(), show)) {
            return true;
        }
    }
    return false;
}

bool KsxFullScreenAdController::presentProvider(int providerId, bool show)
{
    switch (providerId) {
    case AdProvider::kInMobi:
    case AdProvider::kMobclix:
    case AdProvider::kMillennialMedia:
    case AdProvider::kAdMob: {
        platform::SimulatedInterstitial* ad = interstitial(providerId);
        // An object never requested is null and counts as not ready.
        if (!ad || !ad->isReady()) {
            return false;
        }
        if (show) {
            // No pause is taken here; the interstitial's own listener callbacks pause and resume
            // the stage.
            ad->present(m_vc);
            logFlurryAdShown(providerId == AdProvider::kInMobi            ? QStringLiteral("inmobi")
                             : providerId == AdProvider::kMobclix         ? QStringLiteral("mobclix")
                             : providerId == AdProvider::kMillennialMedia ? QStringLiteral("millennialmedia")
                                                                          : QStringLiteral("admob"));
        }
        return true;
    }
    case AdProvider::kFAAD:
        if (platform::Device::isTablet() || !m_areFAADAdsAvailable || !m_faad) {
            return false;
        }
        if (show) {
            // Replaces the whole listener so only the last callback remains set. When it fires, it
            // stops observation and resumes the stage.
            m_faad->setListener({{}, {}, {}, {}, [this] {
                                     if (m_faad) {
                                         m_faad->setListener({});
                                     }
                                     resumeAfterFullScreenAdDisplay();
                                 }});
            m_faad->displayFeeds(m_vc, {{QStringLiteral("orientation"), QStringLiteral("landscape")},
                                        {QStringLiteral("statusBar"), false}});
            logFlurryAdShown(QStringLiteral("faad"));
            // FAAD and ChartBoost pause the stage here themselves. Interstitials and the video
            // network pause through their callbacks instead.
            pauseForFullScreenAdDisplay();
        }
        return true;
    case AdProvider::kChartBoost:
        if (m_adChartBoostView.isEmpty() || !m_chartBoost) {
            return false;
        }
        if (show) {
            m_chartBoost->showInterstitial(m_vc, m_adChartBoostView);
            logFlurryAdShown(QStringLiteral("chartboost"));
            pauseForFullScreenAdDisplay();
        }
        return true;
    case AdProvider::kFlurryClips:
        if (!m_flurrySessionStarted || !m_flurry || !m_flurry->videoAdIsAvailable(kSponsorVideoAd)) {
            return false;
        }
        if (show) {
            m_flurry->openTakeover(m_vc, kSponsorVideoAd,
                                   {{QStringLiteral("orientation"), QString()},
                                    {QStringLiteral("rewardImage"), QString()},
                                    {QStringLiteral("rewardMessage"), QString()},
                                    {QStringLiteral("userCookies"), QString()},
                                    {QStringLiteral("autoplay"), false}});
            logFlurryAdShown(QStringLiteral("flurryclips"));
        }
        return true;
    default:
        return false;
    }
}

void KsxFullScreenAdController::pauseForFullScreenAdDisplay()
{
    // While set, this blocks walk steps, load and failure handling, and new presentations.
    m_adsPaused = true;
    if (m_delegate) {
        m_delegate->pauseForFullScreenAdDisplay();
    }
}

void KsxFullScreenAdController::resumeAfterFullScreenAdDisplay()
{
    // Resuming does not continue an interrupted walk. The leftover queue waits until something
    // calls loadNextAdProviderInQueue.
    m_adsPaused = false;
    if (m_delegate) {
        m_delegate->resumeAnimations();
    }
}

void KsxFullScreenAdController::logFlurryAdShown(const QString& provider)
{
    // One analytics event per shown ad, tagged with the network's lower-case name.
    KsxAnalitics::event(QStringLiteral("FullPageAdShown"), {{QStringLiteral("provider"), provider}});
}
