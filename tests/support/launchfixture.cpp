/*
 * Runs each whole-program test launch on the virtual clock. SetUp configures silent audio devices,
 * closed network hosts and an analytics listener that fills `events`. `launch` installs a fresh
 * delegate and starts the application. TearDown undoes this in order: it waits out HTTP requests,
 * dismisses alerts, then destroys the delegate before the devices.
 */
#include "support/launchfixture.h"

#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/alertview.h"
#include "stage/echopalappdelegate.h"

#include <QElapsedTimer>

void LaunchTest::SetUp()
{
    VirtualTimeTest::SetUp();
    events.clear();
    m_devices.emplace();
    const auto devices = platform::AudioDevices::configure("none", "null");
    ASSERT_TRUE(devices) << devices.errorMessage().toStdString();
    // Both hosts are ports on the local machine that nothing listens on, so any request fails at
    // once.
    KsxHttpProxyHelper::setHosts("127.0.0.1:1", "127.0.0.1:2");
    platform::AnalyticsSink::shared().setListener(
        [this](const QString& name, const QVariantMap& args) { events.emplace_back(name, args); });
}

void LaunchTest::TearDown()
{
    // Requests still on their way when the process ends are never answered, and the network
    // stack keeps what they hold; let them finish (the hosts are closed ports: they fail fast).
    QElapsedTimer waited;
    waited.start();
    // The 5 s cap keeps a request that never ends from hanging the teardown.
    while (KsxAsyncHttpRequest::inFlightCount() > 0 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (platform::AlertView* alert : platform::AlertView::visibleAlerts()) {
        alert->dismissWithClickedButtonIndex(0);
    }
    // The delegate goes before the devices it may still use; the events posted while it is
    // destroyed are delivered before they go.
    delegate.reset();
    QCoreApplication::processEvents();
    m_devices.reset();
    VirtualTimeTest::TearDown();
}

void LaunchTest::launch(const QVariantMap& options)
{
    delegate = std::make_unique<EchopalAppDelegate>();
    auto& app = platform::Application::shared();
    app.setDelegate(delegate.get());
    ASSERT_TRUE(app.launch(options));
}

QStringList LaunchTest::eventNames() const
{
    QStringList names;
    for (const auto& [name, args] : events) {
        names << name;
    }
    return names;
}

QVariantMap LaunchTest::lastArgs(const QString& event) const
{
    // Walks back from the newest event, so the most recent arguments win; an event never logged
    // gives an empty map.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->first == event) {
            return it->second;
        }
    }
    return {};
}
