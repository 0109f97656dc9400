#pragma once

#include "ads/adprovider.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

#include <QWidget>
namespace platform {
class SimulatedInterstitial;
class SimulatedFeedNetwork;
class SimulatedQueryNetwork;
class SimulatedVideoTakeover;
} // namespace platform

// What the full-screen ad controller tells the stage around a shown ad.
class KsxFullScreenAdControllerDelegate
{
  public:
    virtual ~KsxFullScreenAdControllerDelegate() = default;
    virtual void pauseForFullScreenAdDisplay() {}
    virtual void resumeAnimations() {}
};

// The one full-screen ad controller of the process. Once per launch it walks the grid's
// full-screen provider list, asking one network at a time to fetch an ad into the network's own
// cache, and stops at the first that has one. It shows nothing by itself: presentFullScreenAd()
// asks the listed networks in order whether one has an ad ready and, when told to, shows it as a
// screen over the window, logging "FullPageAdShown". Main thread only; reports that arrive on
// another thread are handed to the main thread.
class KsxFullScreenAdController : public QObject
{
    Q_OBJECT

  public:
    static constexpr double kLoadTimeout = 15.0;
    static inline const QString kSponsorVideoAd = QStringLiteral("SPONSOR_VIDEO_AD");

    KsxFullScreenAdController();
    ~KsxFullScreenAdController() override;

    // The installed controller (platform::ScopedShared): the launch makes one, a test may
    // install its own first. Null before either.
    [[nodiscard]] static KsxFullScreenAdController* sharedController();

    void setDelegate(KsxFullScreenAdControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] KsxFullScreenAdControllerDelegate* delegate() const { return m_delegate; }
    // The view whose window the ads cover (the main view controller's view).
    void setHostView(QWidget* view) { m_vc = view; }

    void setNewAdProviders(const std::optional<QStringList>& providers);
    [[nodiscard]] const QStringList& adProviders() const { return m_adProviders; }
    void startNewAdLoadingSeqence();
    // True when a listed network has an ad ready; with `show` that ad is shown.
    bool presentFullScreenAd(bool show);
    void pauseForFullScreenAdDisplay();
    void resumeAfterFullScreenAdDisplay();
    // A full-screen walk is not repeated.
    void scheduleNewAdRefresh() {}
    void scheduleNextAdProviderInQueue();
    void logFlurryAdShown(const QString& provider);

    [[nodiscard]] bool adsPaused() const { return m_adsPaused; }
    [[nodiscard]] bool isAdLoaded() const { return m_isAdLoaded; }
    [[nodiscard]] bool areFAADAdsAvailable() const { return m_areFAADAdsAvailable; }
    [[nodiscard]] bool hasChartBoostView() const { return !m_adChartBoostView.isEmpty(); }
    // The provider whose request is awaited or has loaded; none between walks.
    [[nodiscard]] std::optional<int> currentProviderId() const { return m_currentProviderId; }

    // The networks' objects, once requested (tests script and inspect them).
    [[nodiscard]] platform::SimulatedInterstitial* interstitial(int providerId) const;
    [[nodiscard]] platform::SimulatedQueryNetwork* chartBoost() const { return m_chartBoost.get(); }
    [[nodiscard]] platform::SimulatedFeedNetwork* faad() const { return m_faad.get(); }
    [[nodiscard]] platform::SimulatedVideoTakeover* flurryClips() const { return m_flurry.get(); }

  private:
    // What a request produced: a network object, or the video network's hook name.
    struct AdRef
    {
        const QObject* object = nullptr;
        QString hook;
        friend bool operator==(const AdRef&, const AdRef&) = default;
    };

    void loadNextAdProviderInQueue();
    std::optional<AdRef> requestNewAdOfType(const AdProvider& provider, bool* alreadyLoaded);
    std::optional<AdRef> requestInterstitial(int providerId, bool* alreadyLoaded);
    std::optional<AdRef> requestNewAdOfType_FAAD();
    std::optional<AdRef> requestNewAdOfType_ChartBoost();
    std::optional<AdRef> requestNewAdOfType_FlurryClips();
    bool presentProvider(int providerId, bool show);
    void adProviderDidLoadAd(const AdRef& ad);
    void adProviderDidFailToLoadAd(const AdRef& ad);
    // Runs `fn` on the main thread: at once there, queued from anywhere else.
    void onMainThread(std::function<void()> fn);
    platform::SimulatedInterstitial* makeInterstitial(int providerId);

    KsxFullScreenAdControllerDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_vc;
    QStringList m_adProviders;
    std::deque<AdProvider> m_adProvidersQueue;
    std::optional<AdRef> m_currentAd;
    std::optional<int> m_currentProviderId;
    bool m_adsPaused = false;
    bool m_isAdLoaded = false;
    bool m_areFAADAdsAvailable = false;
    bool m_faadConnected = false;
    bool m_flurrySessionStarted = false;
    QString m_adChartBoostView;

    std::unique_ptr<platform::SimulatedInterstitial> m_adInMobi;
    std::unique_ptr<platform::SimulatedInterstitial> m_adMobclix;
    std::unique_ptr<platform::SimulatedInterstitial> m_adMM;
    std::unique_ptr<platform::SimulatedInterstitial> m_adGoogleAdMob;
    std::unique_ptr<platform::SimulatedFeedNetwork> m_faad;
    std::unique_ptr<platform::SimulatedQueryNetwork> m_chartBoost;
    std::unique_ptr<platform::SimulatedVideoTakeover> m_flurry;
};
