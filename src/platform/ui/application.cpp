/*
 * Tracks the application's lifecycle state and forwards lifecycle events to a delegate and to
 * notification observers. launch() marks the app active, removes unfinished saves only when this
 * process holds the single-instance lock on the preferences, installs the dialog keys and returns
 * the delegate's launch answer. watchWindow() filters the shown window's events so that
 * minimising, hiding and showing move the state between Active and Inactive. Each transition
 * checks the current state first, so repeated events are ignored. openURL() falls back to an alert
 * with a copyable address when nothing opens the link.
 */
#include "platform/ui/application.h"

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"
#include "platform/ui/alertview.h"
#include "platform/ui/dialogkeys.h"
#include "platform/ui/singleinstance.h"

#include "platform/foundation/notificationcenter.h"
#include "platform/media/unfinishedsaves.h"
#include "platform/services/pushservice.h"

#include <QDesktopServices>
#include <QEvent>
#include <QWidget>

namespace platform {

Application& Application::shared()
{
    return SharedInstance<Application>::orDefault();
}

Application::~Application()
{
    // The filter is removed only while the watched window still exists, so it stops calling into
    // this object once it is destroyed.
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
    }
}

bool Application::launch(const QVariantMap& options)
{
    m_state = State::Active;
    // Gated on the single-instance lock, so a second running instance leaves the saves alone.
    if (holdsHome()) {
        removeUnfinishedSaves();
    }
    DialogKeys::install();
    // With no delegate, launch reports false.
    return m_delegate ? m_delegate->didFinishLaunching(options) : false;
}

bool Application::holdsHome()
{
    return SingleInstance::holds(Paths::preferences());
}

void Application::resignActive()
{
    // Only Active moves to Inactive. The delegate hears while the state is still Active; observers
    // hear after the change.
    if (m_state != State::Active) {
        return;
    }
    if (m_delegate) {
        m_delegate->applicationWillResignActive();
    }
    m_state = State::Inactive;
    NotificationCenter::defaultCenter().post(kWillResignActiveNotification, {}, this);
}

void Application::becomeActive()
{
    // Only Inactive can become active, so a Show event before launch() leaves a NotRunning app
    // untouched.
    if (m_state != State::Inactive) {
        return;
    }
    m_state = State::Active;
    if (m_delegate) {
        m_delegate->applicationDidBecomeActive();
    }
    NotificationCenter::defaultCenter().post(kDidBecomeActiveNotification, {}, this);
}

void Application::terminate()
{
    // State changes last, so the delegate and the observers still see the previous state while
    // they handle termination.
    if (m_state == State::Terminated || m_state == State::NotRunning) {
        return;
    }
    // The delegate hears first; observers of the notification after it.
    if (m_delegate) {
        m_delegate->applicationWillTerminate();
    }
    NotificationCenter::defaultCenter().post(kWillTerminateNotification, {}, this);
    m_state = State::Terminated;
}

void Application::receiveMemoryWarning()
{
    if (m_delegate) {
        m_delegate->applicationDidReceiveMemoryWarning();
    }
    NotificationCenter::defaultCenter().post(kDidReceiveMemoryWarningNotification, {}, this);
}

void Application::receiveRemoteNotification(const QVariantMap& payload)
{
    if (m_delegate) {
        m_delegate->didReceiveRemoteNotification(payload);
    }
}

void Application::watchWindow(QWidget* window)
{
    m_keyWindow = window;
    // The presenter may place the window inside another widget. The filter goes on whatever is
    // actually shown, falling back to the window when the presenter returns null. m_keyWindow
    // stays the inner window that alerts parent to.
    QWidget* shown = m_windowPresenter ? m_windowPresenter(window) : window;
    m_watchedWindow = shown ? shown : window;
    m_watchedWindow->installEventFilter(this);
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // Any state other than minimised, such as maximised or normal, counts as active.
            if (m_watchedWindow->isMinimized()) {
                resignActive();
            } else {
                becomeActive();
            }
            break;
        case QEvent::Hide:
            resignActive();
            break;
        case QEvent::Show:
            becomeActive();
            break;
        default:
            break;
        }
    }
    // The filter only observes: the event always continues to the window.
    return QObject::eventFilter(watched, event);
}

void Application::registerForRemoteNotificationTypes(int types)
{
    PushService::shared().registerForRemoteNotifications(
        types,
        [this](const QByteArray& token) {
            if (m_delegate) {
                m_delegate->didRegisterForRemoteNotifications(token);
            }
        },
        [this](const QString& error) {
            if (m_delegate) {
                m_delegate->didFailToRegisterForRemoteNotifications(error);
            }
        });
}

bool Application::tryOpenURL(const QUrl& url)
{
    Trace::event(QStringLiteral("url-opened"), url.toString());
    // An injected opener, when set, replaces the system's handler entirely.
    return m_urlOpener ? m_urlOpener(url) : QDesktopServices::openUrl(url);
}

bool Application::openURL(const QUrl& url)
{
    if (tryOpenURL(url)) {
        return true;
    }
    logWarning(QStringLiteral("no web browser opened %1").arg(url.toString()));
    // A button that did nothing at all would look broken.
    auto* alert = new AlertView(kNoBrowserTitle, kNoBrowserMessage, QStringLiteral("OK"));
    alert->setCopyableText(url.toString());
    alert->show();
    return false;
}

} // namespace platform
