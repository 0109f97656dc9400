#include "platform/foundation/notificationcenter.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using platform::Application;

namespace {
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
    Application::reset();
    Recorder delegate;
    auto& app = Application::shared();
    app.setDelegate(&delegate);
    QWidget window;
    app.watchWindow(&window);
    window.show();
    ASSERT_TRUE(app.launch({}));

    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.calls.isEmpty());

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
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, Application::kWillTerminateNotification,
                                                              [&](const platform::Notification&) { ++notified; });
    app.terminate();
    app.terminate();
    EXPECT_EQ(delegate.calls.last(), "terminate");
    EXPECT_EQ(delegate.calls.count("terminate"), 1);
    EXPECT_EQ(notified, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    Application::reset();
}
