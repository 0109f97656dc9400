#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

#include <QWidget>

namespace platform {

// The application delegate's side of the lifecycle. Every call comes on the main thread.
class ApplicationDelegate
{
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(const QVariantMap& options) = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
    virtual void applicationDidReceiveMemoryWarning() {}
    virtual void didReceiveRemoteNotification(const QVariantMap&) {}
    virtual void didRegisterForRemoteNotifications(const QByteArray&) {}
    virtual void didFailToRegisterForRemoteNotifications(const QString&) {}
    virtual bool handleOpenURL(const QUrl&) { return false; }
};

// The running application: its lifecycle, the icon badge, the status-bar flags and the URL
// opener. On the desktop "inactive" means the window is minimised or hidden; a focus change
// alone does not pause the stage.
class Application : public QObject
{
    Q_OBJECT

  public:
    static inline const QString kLaunchOptionsURLKey = QStringLiteral("UIApplicationLaunchOptionsURLKey");
    static inline const QString kLaunchOptionsRemoteNotificationKey =
        QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");
    static inline const QString kWillResignActiveNotification =
        QStringLiteral("UIApplicationWillResignActiveNotification");
    static inline const QString kDidBecomeActiveNotification =
        QStringLiteral("UIApplicationDidBecomeActiveNotification");
    static inline const QString kWillTerminateNotification =
        QStringLiteral("UIApplicationWillTerminateNotification");
    static inline const QString kDidReceiveMemoryWarningNotification =
        QStringLiteral("UIApplicationDidReceiveMemoryWarningNotification");

    enum class State { NotRunning, Active, Inactive, Terminated };

    // A test installs a fresh one (no delegate, every flag as at launch) for its scope.
    static Application& shared();

    Application() = default;
    ~Application() override;

    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] ApplicationDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] State state() const { return m_state; }

    bool launch(const QVariantMap& options);
    // Whether this copy holds its home (see SingleInstance). Only such a copy may take what it
    // finds half done at launch for a leftover and clear it: another process on the same home,
    // which could not take the lock, may be writing it right now.
    [[nodiscard]] static bool holdsHome();
    void resignActive();
    void becomeActive();
    void terminate();
    void receiveMemoryWarning();
    void receiveRemoteNotification(const QVariantMap& payload);

    // Watches a top-level window: minimised or hidden resigns active, shown again becomes
    // active. With a presenter installed, the window is handed to it first and the window the
    // presenter shows it in is the one watched.
    void watchWindow(QWidget* window);
    // How a window session shows the stage's window (the desktop window that scales it); the
    // presenter returns the top-level window that now holds it.
    void setWindowPresenter(std::function<QWidget*(QWidget* window)> presenter)
    {
        m_windowPresenter = std::move(presenter);
    }
    [[nodiscard]] QWidget* keyWindow() const { return m_keyWindow; }
    void setKeyWindow(QWidget* window) { m_keyWindow = window; }

    void registerForRemoteNotificationTypes(int types);

    [[nodiscard]] int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int badge) { m_badge = badge; }
    [[nodiscard]] bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    [[nodiscard]] int statusBarOrientation() const { return m_statusBarOrientation; }
    void setStatusBarOrientation(int orientation) { m_statusBarOrientation = orientation; }
    [[nodiscard]] bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }
    [[nodiscard]] bool isNetworkActivityIndicatorVisible() const { return m_networkIndicator; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkIndicator = visible; }

    // Opens a link with the desktop's handler; tests install their own opener. When nothing
    // opens it, the person who asked for it is told so in an alert that shows the address to
    // copy into a browser.
    bool openURL(const QUrl& url);
    // The same without the alert, for a caller that tells the person itself.
    bool tryOpenURL(const QUrl& url);
    static inline const QString kNoBrowserTitle = QStringLiteral("No web browser");
    static inline const QString kNoBrowserMessage =
        QStringLiteral("No web browser could be opened for this link. Set a default web browser, or copy the "
                       "address into one:");
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_urlOpener = std::move(opener); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ApplicationDelegate* m_delegate = nullptr;
    State m_state = State::NotRunning;
    QPointer<QWidget> m_keyWindow;
    QPointer<QWidget> m_watchedWindow;
    std::function<QWidget*(QWidget*)> m_windowPresenter;
    int m_badge = 0;
    bool m_statusBarHidden = false;
    int m_statusBarOrientation = 1;
    bool m_idleTimerDisabled = false;
    bool m_networkIndicator = false;
    std::function<bool(const QUrl&)> m_urlOpener;
};

} // namespace platform
