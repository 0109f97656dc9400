#pragma once

// Shared by the promotion screens' tests: the library's environment on the virtual clock, the
// sample grid loaded (with changes), the build's bundle, a fake mail composer, and the alerts
// on screen.

#include "ksx/ksxappsgrid.h"
#include "ksx/ksxtestsupport.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace promotest {

inline QJsonObject sampleGrid()
{
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

class PromoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        platform::Paths::setBundle(QStringLiteral(VELLUMCAST_BIN_DIR "/bundle"));
        platform::AnalyticsSink::shared().setListener([this](const QString& name, const QVariantMap& args) {
            events.append({name, args});
        });
        platform::Application::shared().setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return browser;
        });
    }
    void TearDown() override
    {
        // Requests the grid started (icons, the news picture) end before the next test and exit.
        ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; });
        for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        platform::Application::shared().setUrlOpener({});
        platform::AnalyticsSink::shared().setListener({});
        platform::Paths::setBundle(QString());
    }
    // Loads the sample grid with the given keys replaced (a null value removes the key).
    void loadGrid(const QJsonObject& changes = {})
    {
        QJsonObject grid = sampleGrid();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                grid.remove(it.key());
            else
                grid.insert(it.key(), it.value());
        }
        ASSERT_TRUE(KsxAppsGrid::sharedAppsGrid()->updateAppsGridWithJSONStr(
            QString::fromUtf8(QJsonDocument(grid).toJson()), false));
    }
    [[nodiscard]] QList<platform::AlertView*> alerts() const { return platform::AlertView::visibleAlerts(); }
    [[nodiscard]] QStringList eventValues(const QString& name, const QString& key) const
    {
        QStringList out;
        for (const auto& [event, args] : events) {
            if (event == name)
                out << args.value(key).toString();
        }
        return out;
    }
    void settle(double seconds = 0.01) { env.virtualScheduler.advance(seconds); }

    ksxtest::KsxEnvironment env{true};
    platform::FakeMailComposer mail;
    platform::ScopedShared<platform::MailComposer> mailScope{mail};
    QList<QPair<QString, QVariantMap>> events;
    QStringList opened;
    // Whether a browser opens the links (false: the desktop has none).
    bool browser = true;
};

} // namespace promotest
