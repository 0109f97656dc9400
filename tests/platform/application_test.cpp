/*
 * Tests platform::Application's active state, its termination and its link opening. Each test
 * holds a ScopedShared<Application> before using Application::shared(). The first test watches a
 * window and records delegate calls through Recorder. The second installs a link opener that
 * refuses or accepts on a flag and checks the AlertView a refusal brings up.
 */
#include "platform/foundation/notificationcenter.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using platform::Application;

namespace {
// Logs each lifecycle callback to calls in order; didFinishLaunching always answers true.
class Recorder : public platform::ApplicationDelegate
{
  public:
    bool didFinishLaunching(const QVariantMap&) override { return true; }
    void applicationWillResignActive() override { calls << "resign"; }
    void applicationDidBecomeActive() override { calls << "active"; }
    void applicationWillTerminate() override { calls << "terminate"; }
    QStringList calls;
};
} // namespace

// Only hiding or minimising the window pauses the program; losing the focus does not.
TEST(Application, WindowMinimisedOrHiddenResignsActiveAndShownAgainBecomesActive)
{
    platform::ScopedShared<Application> fresh;
    Recorder delegate;
    auto& app = Application::shared();
    app.setDelegate(&delegate);
    QWidget window;
    app.watchWindow(&window);
    window.show();
    ASSERT_TRUE(app.launch({}));

    // Another window taking the focus must cause no calls at all.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.calls.isEmpty());

    // processEvents after each change delivers the window's events before the state is read,
    // giving resign, active, resign and active in turn.
    window.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.state(), Application::State::Inactive);
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.state(), Application::State::Active);
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.state(), Application::State::Inactive);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.calls, (QStringList{"resign", "active", "resign", "active"}));

    int notified = 0;
    // Its address only keys the observer, so removeObserver can find it again.
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, Application::kWillTerminateNotification,
        [&](const platform::Notification&) { ++notified; });
    // A second terminate must neither call the delegate nor post the notification again.
    app.terminate();
    app.terminate();
    EXPECT_EQ(delegate.calls.last(), "terminate");
    EXPECT_EQ(delegate.calls.count("terminate"), 1);
    EXPECT_EQ(notified, 1);
    // Removed because the lambda captures this test's locals by reference.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

// A link no browser opens is not dropped silently: an alert says so and holds the address in a
// field it can be selected and copied from; a caller that tells the person itself gets no alert.
TEST(Application, ALinkNoBrowserOpensIsToldWithItsAddress)
{
    platform::ScopedShared<Application> fresh;
    auto& app = Application::shared();
    QWidget window;
    window.resize(400, 300);
    app.setKeyWindow(&window);
    QList<QUrl> asked;
    bool browser = false;
    // Records every link asked for and answers with the browser flag.
    app.setUrlOpener([&](const QUrl& url) {
        asked << url;
        return browser;
    });
    const QUrl page("http://127.0.0.1:1/store/app?id=1&action=write-review");

    // tryOpenURL leaves telling the person to its caller, so a refusal shows no alert.
    EXPECT_FALSE(app.tryOpenURL(page));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());

    EXPECT_FALSE(app.openURL(page));
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1);
    platform::AlertView* alert = platform::AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->title(), Application::kNoBrowserTitle);
    EXPECT_EQ(alert->message(), Application::kNoBrowserMessage);
    // The address sits in a read-only line edit found by object name, so it can be selected whole.
    auto* field = alert->findChild<QLineEdit*>("alertCopyableText");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), page.toString());
    EXPECT_TRUE(field->isReadOnly());
    field->selectAll();
    EXPECT_EQ(field->selectedText(), page.toString());
    // Dismissed so that the later check finds no visible alert.
    alert->dismissWithClickedButtonIndex(0);

    browser = true;
    EXPECT_TRUE(app.openURL(page));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().isEmpty());
    // One ask each from tryOpenURL, the refused openURL and the accepted one.
    EXPECT_EQ(asked.size(), 3);
    // Clears the opener, whose lambda captures locals, and the key window before they go out of
    // scope. Then runs any queued deferred deletions.
    app.setUrlOpener({});
    app.setKeyWindow(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
