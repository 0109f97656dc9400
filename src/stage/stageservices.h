#pragma once

#include "ads/adviewcontroller.h"
#include "ads/ksxfullscreenadcontroller.h"
#include "stage/socialloginsession.h"

#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ViewController;
}

// The stage's glue to the services around it: the banner slot and its rotation, the full-screen
// ad clock, the screens that cover the stage (apps grid, news splash, newsletter, promo alert,
// about, gallery) and the social-network login. Each screen pauses the stage while it is up and
// resumes it when it closes.
//
// The screens are built elsewhere and plug in through setOpener(); a service without one logs a
// line and counts as closed at once, so its button is never dead and the stage never stays
// paused. Traced as "service-shown", "service-closed" and "service-unavailable" with the
// service's name. Main thread only.
class StageServices : public AdViewControllerDelegate, public KsxFullScreenAdControllerDelegate
{
  public:
    enum class Service { AppsGrid, NewsSplash, Newsletter, PromoAlert, About, Gallery };

    // An opener puts its screen up over `presenter` and calls `closed` once when the screen goes,
    // later (never from inside the opener). It answers false when it has nothing to show.
    using Opener = std::function<bool(platform::ViewController* presenter, std::function<void()> closed)>;

    // What the glue needs of the stage.
    struct Stage
    {
        platform::ViewController* controller = nullptr;
        std::function<bool()> animationsPaused;
        std::function<void(bool deactivateAudioSession)> pauseAnimations;
        std::function<void()> resumeAnimations;
        // The stage's answer to a network's full-screen moment (stop a recording, else pause).
        std::function<void()> pauseForFullScreenAdDisplay;
        std::function<bool()> isRecording;
        std::function<void()> stopRecording;
    };

    explicit StageServices(Stage stage);
    ~StageServices() override;
    StageServices(const StageServices&) = delete;
    StageServices& operator=(const StageServices&) = delete;

    // --- the screens
    static void setOpener(Service service, Opener opener);
    [[nodiscard]] static bool hasOpener(Service service);
    [[nodiscard]] static QString name(Service service);
    // Pauses the stage (unless paused already) and puts the service's screen up; `onClosed` runs
    // when it goes (by default the stage resumes). False when the service has nothing to show:
    // then `onClosed` has already run.
    bool open(Service service, std::function<void()> onClosed = {}, bool deactivateAudioSession = true);
    // Puts the screen up without pausing the stage (the caller pauses once it is up); false, with
    // nothing run, when the service has nothing to show.
    bool openWithoutPause(Service service, std::function<void()> onClosed);
    [[nodiscard]] bool isOpen(Service service) const { return m_open.contains(service); }
    // The service's screen was taken away by another one: it counts as closed, and what its own
    // close would have done is left to the one that took it away.
    void forget(Service service);

    // --- the banner
    // Replaces the rotation with a new one over `providers`, in a fresh slot over the stage.
    void initAdsWithProviders(const std::optional<QStringList>& providers);
    void refreshAdProviders(const std::optional<QStringList>& providers);
    void setAdParentViewVisible(bool visible);
    void showAds(bool show);
    void removeAds();
    void appWillResignActive();
    void appWillBecameActive();
    // Puts the slot back on its banner frame (a touch on the slot may have left it elsewhere).
    void resetBannerFrame();
    [[nodiscard]] static QRect bannerFrame();
    [[nodiscard]] AdViewController* adController() const { return m_adController.get(); }
    [[nodiscard]] QWidget* adParentView() const { return m_adParentView; }

    // --- the full-screen ad clock, once per process
    // Starts the clock unless `force` is false and it has been started once already.
    void fullScreenAdInit(bool force);
    // The walk for a ready ad, once per process, with the grid's full-screen list.
    void loadNewFullScreenAdOnStartup(const std::optional<QStringList>& providers);
    // True when the stage should announce an ad now: the clock ran more than 40 s, nothing was
    // shown yet, no recording runs and a network has one ready. Stops the clock.
    bool showFullScreenAd();
    // Shows the announced ad, once per process.
    void presentFullScreenAd();
    [[nodiscard]] double fullScreenAdsTime() const { return m_fullScreenAdsTime; }
    [[nodiscard]] bool didShowFullScreenAd() const { return m_didShowFullScreenAd; }
    static constexpr double kFullScreenAdWait = 40.0;
    // Once per process, whichever stage asks: the full-screen clock's first start and the walk
    // through the providers. A test installs fresh ones for its scope.
    struct FullScreenStarts
    {
        bool clock = false;
        bool walk = false;
    };

    // --- the social network
    [[nodiscard]] SocialLoginSession& facebook() { return m_facebook; }

    // The delegates of both ad controllers.
    void pauseForFullScreenAdDisplay() override;
    void resumeAnimations() override;

  private:
    void closed(Service service, const std::function<void()>& onClosed);
    void resumeIfPaused();

    Stage m_stage;
    std::unique_ptr<AdViewController> m_adController;
    QPointer<QWidget> m_adParentView;
    QSet<Service> m_open;
    double m_fullScreenAdsTime = 0;
    bool m_didShowFullScreenAd = false;
    SocialLoginSession m_facebook;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
