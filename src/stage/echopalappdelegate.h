#pragma once

#include "platform/foundation/sharedinstance.h"
#include "platform/ui/application.h"
#include "recording/sharingsessiondata.h"

#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class EchopalViewController;
class ReachabilityObserver;
namespace platform {
class NavigationController;
class ViewController;
} // namespace platform

// The application delegate: runs the launch sequence that wires the maker's library, the ad
// layer and the persisted share session together, creates the news-desk screen inside a
// navigation controller with a hidden bar, reacts to push notifications, the grid-loaded
// notification, memory warnings and termination, and is the one place from which every other
// part reaches the main view controller, the share session, the reachability observer and the
// launch flags. Main thread only.
class EchopalAppDelegate : public platform::ApplicationDelegate
{
  public:
    EchopalAppDelegate();
    ~EchopalAppDelegate() override;
    EchopalAppDelegate(const EchopalAppDelegate&) = delete;
    EchopalAppDelegate& operator=(const EchopalAppDelegate&) = delete;

    [[nodiscard]] static EchopalAppDelegate* getDelegate();

    // Standard output and error go to the null device at launch unless told otherwise
    // (--verbose, the tests and the stage driver keep the console).
    void setRedirectOutput(bool redirect) { m_redirectOutput = redirect; }
    // Builds the main view controller; the news-desk screen unless a test says otherwise.
    void setMainViewFactory(std::function<std::unique_ptr<EchopalViewController>()> factory);

    // Application delegate.
    bool didFinishLaunching(const QVariantMap& options) override;
    void applicationWillTerminate() override;
    void applicationDidReceiveMemoryWarning() override;
    void didReceiveRemoteNotification(const QVariantMap& payload) override;
    void didRegisterForRemoteNotifications(const QByteArray& token) override;
    void didFailToRegisterForRemoteNotifications(const QString& error) override;
    bool handleOpenURL(const QUrl& url) override;

    // Accessors.
    [[nodiscard]] QWidget* window() const { return m_window.get(); }
    [[nodiscard]] EchopalViewController* getMainViewController() const { return m_viewController.get(); }
    [[nodiscard]] EchopalViewController* viewController() const { return m_viewController.get(); }
    [[nodiscard]] platform::NavigationController* navController() const { return m_navController.get(); }
    [[nodiscard]] SharingSessionData& sharingSessionData() { return m_sharingSessionData; }
    [[nodiscard]] ReachabilityObserver* reachObserver() const { return m_reachObserver.get(); }
    [[nodiscard]] const QUrl& startUrl() const { return m_startUrl; }
    [[nodiscard]] bool didStartViaOpenUrl() const { return m_didStartViaOpenUrl; }
    [[nodiscard]] bool gridHasBeenLoaded() const { return m_gridHasBeenLoaded; }
    void setGridHasBeenLoaded(bool value) { m_gridHasBeenLoaded = value; }
    [[nodiscard]] bool didReceivePushNotification() const { return m_didReceivePushNotification; }
    void setDidReceivePushNotification(bool value) { m_didReceivePushNotification = value; }
    [[nodiscard]] bool isSingleSignOnStart() const { return m_isSingleSignOnStart; }
    void setIsSingleSignOnStart(bool value) { m_isSingleSignOnStart = value; }

    [[nodiscard]] bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    [[nodiscard]] platform::ViewController* topViewController() const;

    // Steps of the launch and of the push handling.
    void registerForPushNotifications();
    void pushForceGridNewsRefresh();
    // Game rewards have no service on a desktop: asked on every grid load, it finds nothing.
    void checkGCRewardsStatus() {}
    void handlePushNotificationsAtLaunch(const QVariantMap& options);
    void checkIfDisplayTypeChanged();
    void loadSharingData();
    void saveSharingData();
    void handleUrl(const QUrl& url);
    void initMainView();
    void onGridHasBeenLoaded();
    [[nodiscard]] bool shouldResetSettings() const;
    void resetAllSettings();
    void checkIfBundleVersionChanged();
    void deleteGridFile();

  private:
    // The maker's library's shared objects that the launch creates. First member, so that they
    // outlive the screens that use them.
    struct SharedObjects;
    std::unique_ptr<SharedObjects> m_shared;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<EchopalViewController> m_viewController;
    std::unique_ptr<platform::NavigationController> m_navController;
    SharingSessionData m_sharingSessionData;
    // The share screens reach the session through the shared slot.
    platform::ScopedShared<SharingSessionData> m_sharingSessionScope{m_sharingSessionData};
    std::unique_ptr<ReachabilityObserver> m_reachObserver;
    QUrl m_startUrl;
    bool m_didStartViaOpenUrl = false;
    bool m_gridHasBeenLoaded = false;
    bool m_didReceivePushNotification = false;
    bool m_isSingleSignOnStart = false;
    bool m_redirectOutput = false;
    std::function<std::unique_ptr<EchopalViewController>()> m_mainViewFactory;
};
