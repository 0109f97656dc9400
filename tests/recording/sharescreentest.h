#pragma once

// What every share-screen test sets up: a movie export that hands over a fixed movie, a mail
// composer, the share session, a presenter for the screen, and the analytics events and opened
// addresses the screen leaves behind.

#include "platform/foundation/sharedinstance.h"
#include "platform/media/fake/fakemailcomposer.h"
#include "platform/services/analyticssink.h"
#include "platform/ui/alertview.h"
#include "platform/ui/application.h"
#include "platform/ui/viewcontroller.h"
#include "recording/sharemainview.h"
#include "recording/sharemainviewdelegate.h"
#include "recording/sharing/fake/fakemovieexport.h"
#include "recording/sharingsessiondata.h"
#include "support/virtualtime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The screen's delegate, counting what the screen asks of it.
struct RecordingShareDelegate : ShareMainViewDelegate
{
    int closed = 0;
    int menuPhone = 0;
    int menuTablet = 0;
    int pauses = 0;
    QString galleryImage;
    void shareMainViewDidClose() override { ++closed; }
    void showActionSheet() override { ++menuPhone; }
    void showActionSheetIpadOnMainThread() override { ++menuTablet; }
    void pauseAnimations() override { ++pauses; }
    void setGalleryImagePath(const QString& path) override { galleryImage = path; }
    [[nodiscard]] int menus() const { return menuPhone + menuTablet; }
};

class ShareScreenTest : public VirtualTimeTest
{
  protected:
    explicit ShareScreenTest(QByteArray movieBytes = QByteArray(1535, 'm'))
        : m_movieBytes(std::move(movieBytes))
    {
    }

    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        movie = homeDir() + "/Caches/ksxarc/AR_Video.mp4";
        exporter = std::make_unique<FakeMovieExport>(movie, m_movieBytes);
        exportScope.emplace(*exporter);
        composerScope.emplace(composer);
        sessionScope.emplace(session);
        platform::AnalyticsSink::shared().setListener(
            [this](const QString& name, const QVariantMap& args) { events << qMakePair(name, args); });
        platform::Application::shared().setUrlOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }

    // Subclasses close the screen before they take away what it uses, then call this.
    void TearDown() override
    {
        closeScreen();
        sessionScope.reset();
        composerScope.reset();
        exportScope.reset();
        platform::Application::shared().setUrlOpener({});
        platform::AnalyticsSink::shared().setListener({});
        VirtualTimeTest::TearDown();
    }

    void closeScreen()
    {
        for (auto* a : platform::AlertView::visibleAlerts()) {
            a->dismissWithClickedButtonIndex(99);
        }
        delete screen.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The export and the fetches run on real threads: wait for them, moving virtual time along.
    void waitUntil(const std::function<bool()>& done, double atMostSeconds = 10)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < atMostSeconds * 1000) {
            advance(0.01);
        }
        ASSERT_TRUE(done());
    }

    platform::AlertView* alert() const
    {
        const auto all = platform::AlertView::visibleAlerts();
        return all.isEmpty() ? nullptr : all.last();
    }
    int count(const QString& event) const
    {
        int n = 0;
        for (const auto& e : events) {
            n += e.first == event ? 1 : 0;
        }
        return n;
    }

    QString movie;
    std::unique_ptr<FakeMovieExport> exporter;
    platform::FakeMailComposer composer;
    SharingSessionData session;
    std::optional<platform::ScopedShared<ShareMovieExport>> exportScope;
    std::optional<platform::ScopedShared<platform::MailComposer>> composerScope;
    std::optional<platform::ScopedShared<SharingSessionData>> sessionScope;
    platform::ViewController presenter;
    QPointer<ShareMainView> screen;
    QList<QPair<QString, QVariantMap>> events;
    QStringList opened;

  private:
    QByteArray m_movieBytes;
};
