/*
 * Tests KsxNews, which takes a news item, downloads its picture from a local MakerApi server and
 * keeps the item as a splash to show at a later launch. The fixture points both hosts at that
 * server, acts as the KsxNewsDelegate counting ready and closed calls, and launch builds a manager
 * that checks for news, optionally after writing a grid cache. Item state lives in files at
 * KsxNews's data paths, so several managers in one test share it. waitForPicture polls for the
 * picture file for up to five seconds.
 */
#include "promotestsupport.h"

#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxnews.h"
#include "ksx/ksxnewsviewcontroller.h"
#include "platform/foundation/propertylist.h"
#include "platform/ui/viewcontroller.h"

#include <QJsonObject>

using namespace promotest;

namespace {

class NewsSplashTest : public PromoTest, public KsxNewsDelegate
{
  protected:
    void SetUp() override
    {
        PromoTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
        platform::Application::shared().setStatusBarOrientation(4);
    }
    void KestrixNewsNewSplashScreenReady() override { ++ready; }
    void KestrixNewsDidClose() override { ++closed; }

    // An empty picture leaves imageUrl as a null string; otherwise imageUrl is an address on the
    // primary host.
    QJsonObject news(const QString& stamp, const QString& picture,
                     const QString& link = "http://127.0.0.1:1/store/app?id=7")
    {
        return {{"title", "New app"},
                {"description", "<b>free</b> this week"},
                {"url", link},
                {"imageUrl", picture.isEmpty() ? QString() : server.url(server.primary, picture)},
                {"appId", "ksxgamma"},
                {"timestamp", stamp}};
    }
    // A launch: the manager made now, with or without a grid cache from an earlier launch.
    std::unique_ptr<KsxNews> launch(bool gridCached)
    {
        // An empty JSON object is written to the grid data path before the manager is constructed.
        if (gridCached) {
            QFile grid(KsxAppsGrid::dataFilePath());
            grid.open(QIODevice::WriteOnly);
            grid.write("{}");
        }
        auto manager = std::make_unique<KsxNews>();
        manager->checkForNewsIfNeeded(this);
        return manager;
    }
    bool waitForPicture()
    {
        return ksxtest::waitUntil([] { return QFile::exists(KsxNews::dataSplashImagePath()); }, 5000);
    }

    ksxtest::MakerApi server;
    int ready = 0;
    int closed = 0;
};

TEST_F(NewsSplashTest, NeverAtTheFirstLaunchThenAtTheNext)
{
    auto first = launch(false);
    // The first launch has no grid cache. It stores the item, fetches the picture and calls ready,
    // yet reports no pending news.
    first->processNewsData(news("100", "/img/news/a_194.png"));
    ASSERT_TRUE(waitForPicture());
    EXPECT_TRUE(KsxNews::getNewsSplashDict().has_value());
    EXPECT_EQ(KsxNews::getNewsTimestamp(), 100);
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(first->hasPendingNewsToShow()) << "no grid cache when this launch began";

    // The second launch, now with a cache, finds the stored item pending.
    auto second = launch(true);
    EXPECT_TRUE(second->hasPendingNewsToShow());
    EXPECT_EQ(second->loadedNewsItem()->newsTitle, "New app");
}

TEST_F(NewsSplashTest, OnlyANewerItemIsTaken)
{
    auto manager = launch(true);
    manager->processNewsData(news("100", "/img/news/a_194.png"));
    ASSERT_TRUE(waitForPicture());
    // Four items are ignored, leaving 100 stored and b's picture never requested: one with the
    // same timestamp, one with an older timestamp, one with a numeric timestamp, and a value that
    // is not an object.
    for (const QJsonValue& same :
         {QJsonValue(news("100", "/img/news/b_194.png")), QJsonValue(news("99", "/img/news/b_194.png")),
          QJsonValue(QJsonObject{{"timestamp", 500}, {"title", "a number"}}), QJsonValue("text")}) {
        manager->processNewsData(same);
        EXPECT_EQ(KsxNews::getNewsTimestamp(), 100);
    }
    EXPECT_EQ(server.hits(server.primary, "/img/news/b_194.png"), 0);
}

TEST_F(NewsSplashTest, TheReadyWindowIsTenSecondsOrThirtyAfterAPush)
{
    struct Case
    {
        double after;
        bool waitLonger;
        int ready;
    };
    // ready is expected only when the item arrives within 10 seconds of launch, or within 30 after
    // setWaitLongerAtStartup. The 9 and 29 second cases fall inside those windows; 11 and 31 fall
    // outside.
    for (const Case& c : {Case{9, false, 1}, Case{11, false, 0}, Case{29, true, 1}, Case{31, true, 0}}) {
        // All three files are removed so each case starts with no stored item.
        QFile::remove(KsxNews::dataFilePath());
        QFile::remove(KsxNews::dataSplashFilePath());
        QFile::remove(KsxNews::dataSplashImagePath());
        ready = 0;
        auto manager = launch(true);
        manager->setWaitLongerAtStartup(c.waitLonger);
        env.clock.advance(c.after);
        manager->processNewsData(news("100", "/img/news/a_194.png"));
        ASSERT_TRUE(waitForPicture());
        EXPECT_EQ(ready, c.ready) << c.after;
    }
}

TEST_F(NewsSplashTest, AnsweringRemovesTheSplashAndRemembersItsLink)
{
    // The grid's own news item stays out of it.
    loadGrid({{"promoVideoUrl", "http://127.0.0.1:1/store/app?id=7"}, {"news", QJsonValue::Null}});
    {
        // This manager stores the item and picture and is destroyed at the end of the block. The
        // next launch reads them back from the files.
        auto manager = launch(true);
        manager->processNewsData(news("100", "/img/news/a_194.png"));
        ASSERT_TRUE(waitForPicture());
    }
    auto manager = launch(true);
    ASSERT_TRUE(manager->hasPendingNewsToShow());
    platform::ViewController stage;
    stage.view();
    // showPendingNews presents the dialog modally over stage, and settle lets the presentation
    // finish.
    manager->showPendingNews(&stage);
    settle(0.6);
    ASSERT_TRUE(manager->dialog());
    EXPECT_EQ(stage.modalViewController(), manager->dialog());
    // Closing deletes both splash files and records the item's address as shown, so the promo
    // alert with that address is not offered.
    manager->dialog()->clickCloseButton();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(QFile::exists(KsxNews::dataSplashFilePath()));
    EXPECT_FALSE(QFile::exists(KsxNews::dataSplashImagePath()));
    EXPECT_TRUE(manager->shownNewsUrls().contains("http://127.0.0.1:1/store/app?id=7"));
    EXPECT_EQ(eventValues("NewsScreen", "selected"), QStringList{"close ksxgamma"});
    EXPECT_FALSE(manager->hasPendingNewsToShow());
    // The promo alert with the same link never comes.
    EXPECT_FALSE(manager->checkIfInAppNewsAlertToShow());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NewsSplashTest, AnOlderPictureArrivingLastKeepsTheNewerSplash)
{
    auto manager = launch(true);
    // The old item's picture is delayed 400 ms so it arrives after the new one. The stored splash
    // must still be the newer item.
    server.rule(server.primary, "/img/news/old_194.png", {{"delay_ms", "400"}});
    manager->processNewsData(news("100", "/img/news/old_194.png", "http://127.0.0.1:1/old"));
    manager->processNewsData(news("200", "/img/news/new_194.png", "http://127.0.0.1:1/new"));
    ASSERT_TRUE(
        ksxtest::waitUntil([&] { return server.hits(server.primary, "/img/news/old_194.png") == 1; }));
    // Both answers handled, however long a loaded machine takes over them.
    ASSERT_TRUE(ksxtest::waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    ASSERT_TRUE(KsxNews::getNewsSplashDict().has_value());
    EXPECT_EQ(KsxNews::getNewsSplashDict()->value("url").toString(), "http://127.0.0.1:1/new");
}

TEST_F(NewsSplashTest, AnItemWithoutAPictureAsksForNothing)
{
    auto manager = launch(true);
    // An item without a picture still records its timestamp, but writes no splash and sends no
    // request.
    manager->processNewsData(news("100", QString()));
    EXPECT_EQ(KsxNews::getNewsTimestamp(), 100);
    EXPECT_FALSE(QFile::exists(KsxNews::dataSplashFilePath()));
    EXPECT_EQ(server.hits(server.primary), 0);
}

TEST_F(NewsSplashTest, ThePromoAlertComesOncePerLink)
{
    auto manager = launch(true);
    // Each pass loads a distinct promo address. Button 1 accepts and opens it; button 0 declines.
    // Either way the callback runs once and the same address is not offered again.
    for (int button : {1, 0}) {
        loadGrid({{"promoVideoUrl", QStringLiteral("http://127.0.0.1:1/promo%1").arg(button)},
                  {"news", QJsonValue::Null}});
        int done = 0;
        ASSERT_TRUE(manager->checkIfInAppNewsAlertToShow([&] { ++done; }));
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0]->tag(), KsxNews::kPromoAlertTag);
        alerts()[0]->dismissWithClickedButtonIndex(button);
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(manager->checkIfInAppNewsAlertToShow()) << "once per link";
    }
    EXPECT_EQ(eventValues("PromoUrl", "accepted"), (QStringList{"yes", "no"}));
    EXPECT_EQ(opened, QStringList{"http://127.0.0.1:1/promo1"});
}

} // namespace
