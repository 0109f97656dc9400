#pragma once

#include "ads/adprovider.h"
#include "ads/kestrixadview.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <optional>

namespace platform {
class SimulatedBannerView;
}

// What the banner rotation tells its host around an ad network's modal screen.
class AdViewControllerDelegate
{
  public:
    virtual ~AdViewControllerDelegate() = default;
    virtual void pauseForFullScreenAdDisplay() {}
    virtual void resumeAnimations() {}
};

// The banner rotation: walks the provider list in priority order, asks one ad network at a time
// for a banner, waits for its answer up to a time-out, slides the first banner that loads into
// the slot, and starts the walk again from the top after the refresh delay. The house ad with
// the bundled pictures is always the last entry. Every delayed step goes through the program's
// scheduler; a pause cancels them all. Traces "banner-shown" with the provider's key each time a
// walk shows a banner. Main thread only.
class AdViewController : public QObject, public KestrixAdViewDelegate
{
    Q_OBJECT

  public:
    static constexpr double kLoadTimeout = 10.0;
    static constexpr double kHouseAdLoadTimeout = 20.0;
    static constexpr double kRefreshDelay = 60.0;
    static constexpr double kYouMiRefreshDelay = 55.0;

    // Starts the first walk at once. `providers` none stands for the built-in list.
    AdViewController(AdViewControllerDelegate* delegate, const std::optional<QStringList>& providers);
    ~AdViewController() override;

    // At launch the ad layer has nothing to prepare.
    static void initAds() {}
    void rePositionAds() {}

    // The new list applies from the next walk; "ksxdefault" is appended.
    void setNewAdProviders(const std::optional<QStringList>& providers);
    [[nodiscard]] const QStringList& adProviders() const { return m_adProviders; }
    void startNewAdLoadingSeqence();
    void scheduleNextAdProviderInQueue();

    void setAdParentView(QWidget* view);
    [[nodiscard]] QWidget* view() const { return m_view; }
    void setAdViewHiddenFlag(bool hidden);
    [[nodiscard]] bool adViewHiddenFlag() const { return m_adViewHiddenFlag; }
    void setAdsPaused(bool paused);
    [[nodiscard]] bool adsPaused() const { return m_adsPaused; }
    void showAds(bool show);
    void appWillResignActive();
    void appWillBecameActive();
    void pauseForFullScreenAdDisplay();
    void resumeAfterFullScreenAdDisplay();

    [[nodiscard]] bool shouldShowAd() const { return m_currentAd && m_isAdLoaded; }
    [[nodiscard]] bool hasAdToDisplay() const;
    [[nodiscard]] QWidget* currentAd() const { return m_currentAd; }
    [[nodiscard]] bool isAdLoaded() const { return m_isAdLoaded; }
    [[nodiscard]] bool didAppResignActive() const { return m_didAppResignActive; }
    // The provider key of the current ad ("inmobi", "ksxdefault", ...); empty without one.
    [[nodiscard]] QString currentAdKey() const;
    [[nodiscard]] KestrixAdView* houseAdView() const { return m_adKestrix; }
    [[nodiscard]] platform::SimulatedBannerView* networkView(int providerId) const;

    // The slot's frame for an ad view, in the host's points.
    [[nodiscard]] QRect getParentViewFrameForAd(const QWidget* ad) const;

    // Reports of the networks' views.
    void adProviderDidLoadAd(QWidget* ad);
    void adProviderDidFailToLoadAd(QWidget* ad);
    void KestrixAdRequestSucceeded(KestrixAdView* view) override { adProviderDidLoadAd(view); }
    void KestrixAdRequestFailed(KestrixAdView* view) override { adProviderDidFailToLoadAd(view); }

  private:
    void loadNextAdProviderInQueue();
    // The view the request produced, or null; `alreadyLoaded` when it has an ad already.
    QWidget* requestNewAdOfType(const AdProvider& provider, bool* alreadyLoaded);
    QWidget* requestNewAd_InMobi();
    QWidget* requestNewAd_Mobclix();
    QWidget* requestNewAd_MMedia();
    QWidget* requestNewAd_Kestrix(const AdProvider& provider);
    QWidget* requestNewAd_AdMobByGoogle();
    QWidget* requestNewAd_YouMi(bool* alreadyLoaded);
    platform::SimulatedBannerView* makeNetworkView(const QString& network, const QString& title, QSize size,
                                                   const QVariantMap& parameters);
    void scheduleAdLoadTimeOut();
    void adProviderLoadAdTimeout();
    void scheduleNewAdRefresh();
    void addAdToParentView();
    void slideIn(QWidget* ad, int fromY, int toY);
    void removeYouMiAd();
    void removeFromSlot(QWidget* ad);

    AdViewControllerDelegate* m_delegate;
    QPointer<QWidget> m_view;
    QStringList m_adProviders;
    std::deque<AdProvider> m_adProvidersQueue;
    QPointer<QWidget> m_currentAd;
    std::optional<AdProvider> m_currentProvider;
    bool m_adViewHiddenFlag = false;
    bool m_isAdLoaded = false;
    bool m_adsPaused = false;
    bool m_didAppResignActive = false;
    bool m_adsPausedBeforeResignActive = true;
    bool m_adYouMiIsLoaded = false;

    QPointer<platform::SimulatedBannerView> m_adInMobi;
    QPointer<platform::SimulatedBannerView> m_adMM;
    QPointer<platform::SimulatedBannerView> m_adMobclix;
    QPointer<platform::SimulatedBannerView> m_adGoogleAdMob;
    QPointer<platform::SimulatedBannerView> m_adYouMi;
    QPointer<KestrixAdView> m_adKestrix;
};
