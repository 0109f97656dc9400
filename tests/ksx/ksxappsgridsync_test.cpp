#include "ksxtestsupport.h"

#include "ksx/ksxfilelib.h"
#include "platform/ui/device.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrlQuery>

namespace {

using ksxtest::waitUntil;

QByteArray sampleGrid()
{
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KsxAppsGridSyncTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        platform::Device::setKind(platform::DeviceKind::Phone);
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
        KsxAppsGridItem::setInstalledAppChecker({});
        auto owned = std::make_unique<KsxAppsGrid>();
        grid = owned.get();
        grid->setAppsGridBaseURL("http://" + server.primary + "/rest/Chumline/v2/iPhone/");
        env.installGrid(std::move(owned));
    }
    void TearDown() override
    {
        KsxAppsGridItem::setInstalledAppChecker({});
        platform::Device::setKind(platform::DeviceKind::Tablet);
        EXPECT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }

    // A cached grid document whose age, on the program's clock, is `age` seconds.
    void writeCache(const QByteArray& text, double age)
    {
        QFile file(KsxAppsGrid::dataFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(KsxFileLib::setFileModificationDate(
            KsxAppsGrid::dataFilePath(), KsxFileLib::fromReferenceSeconds(env.clock.now() - age)));
    }
    QByteArray cache() const
    {
        QFile file(KsxAppsGrid::dataFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int gridHits(const QString& authority) const { return server.hits(authority, "/rest/Chumline/v2/*"); }

    ksxtest::KsxEnvironment env{true};
    ksxtest::MakerApi server;
    ksxtest::NotificationCounter loaded{kKsxGridHasBeenLoaded};
    KsxAppsGrid* grid = nullptr;
};

TEST_F(KsxAppsGridSyncTest, FirstLaunchFetchesCachesAndNotifiesOnce)
{
    grid->startUpGridLoadSequence();
    EXPECT_TRUE(grid->gridUpdateInProgress());
    EXPECT_EQ(loaded.count, 0);
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_FALSE(grid->gridUpdateInProgress());
    EXPECT_FALSE(cache().isEmpty());
    EXPECT_EQ(grid->appsGridGroups().size(), 2u);
    EXPECT_DOUBLE_EQ(
        KsxFileLib::toReferenceSeconds(*KsxFileLib::getFileModificationDate(KsxAppsGrid::dataFilePath())),
        env.clock.now());

    const QJsonArray requests = server.requests(server.primary);
    ASSERT_FALSE(requests.isEmpty());
    const QJsonObject gridRequest = requests[0].toObject();
    EXPECT_EQ(gridRequest["method"], "POST");
    EXPECT_EQ(gridRequest["path"], "/rest/Chumline/v2/iPhone/");
    EXPECT_EQ(gridRequest["body"], "ia=ksxnewsdesk");
    EXPECT_EQ(gridRequest["userAgent"], "ksxnewsdesk 1.0 gzip");
    const QUrlQuery query(gridRequest["query"].toString());
    EXPECT_EQ(query.queryItemValue("last_update"), "0");
    EXPECT_EQ(query.queryItemValue("newsTs"), "0");
    EXPECT_EQ(query.queryItemValue("appname"), "ksxnewsdesk");
    EXPECT_EQ(query.queryItemValue("vsg"), "false");
    EXPECT_TRUE(query.hasQueryItem("ut"));
    EXPECT_EQ(query.queryItemValue("did").size(), 40);

    // The 18 icons and the grid button are fetched into the image cache, and the news item's
    // picture for its splash.
    ASSERT_TRUE(waitUntil([&] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(server.hits(server.primary, "/img/*") - server.hits(server.primary, "/img/news/*"), 19);
    EXPECT_EQ(server.hits(server.primary, "/img/news/*"), 1);
    EXPECT_EQ(QDir(KsxAppsGridImageCache::imageCacheFilePath()).entryList(QDir::Files).size(), 19);
    EXPECT_FALSE(grid->getGridItemButtonImage().isNull());
    EXPECT_FALSE(KsxAppsGrid::getGridImage(grid->allGridItems()[0]->iconURL()).isNull());
    EXPECT_EQ(loaded.count, 1);
}

TEST_F(KsxAppsGridSyncTest, CacheAgeDecidesWhetherALaunchFetches)
{
    struct Case
    {
        const char* name;
        double age;
        bool fetches;
    };
    const std::vector<Case> cases = {
        {"three hours old", 3 * 3600, false},
        {"one day old", 86400, false},
        {"25 hours old", 25 * 3600, true},
        {"25 hours in the future", -25 * 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.control(server.primary, "/__ctl/reset");
        auto owned = std::make_unique<KsxAppsGrid>();
        KsxAppsGrid* fresh = owned.get();
        fresh->setAppsGridBaseURL(grid->appsGridBaseURL());
        env.installGrid(std::move(owned));
        grid = fresh;
        writeCache(sampleGrid(), c.age);
        loaded.count = 0;
        fresh->startUpGridLoadSequence();
        if (c.fetches) {
            EXPECT_EQ(loaded.count, 0);
            ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
            EXPECT_EQ(gridHits(server.primary), 1);
        } else {
            // Posted inside the launch step, with the cache parsed.
            EXPECT_EQ(loaded.count, 1);
            EXPECT_EQ(fresh->appsGridGroups().size(), 2u);
            EXPECT_EQ(gridHits(server.primary), 0);
        }
        ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }
}

TEST_F(KsxAppsGridSyncTest, BackDatedCacheFetchesAndASecondCheckWithinFiftySecondsDoesNot)
{
    writeCache(sampleGrid(), 0);
    KsxAppsGrid::invalidateLastCheckDate();
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_EQ(gridHits(server.primary), 1);
    KsxAppsGrid::invalidateLastCheckDate();
    env.clock.advance(49);
    grid->updateGridItemsIfNeeded();
    EXPECT_FALSE(grid->gridUpdateInProgress());
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    EXPECT_TRUE(grid->gridUpdateInProgress());
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 2; }));
    const QJsonArray requests = server.requests(server.primary);
    // Only the first request of the process asks for the news timestamp.
    EXPECT_FALSE(QUrlQuery(requests.last().toObject()["query"].toString()).hasQueryItem("newsTs"));
    EXPECT_EQ(gridHits(server.primary), 2);
}

TEST_F(KsxAppsGridSyncTest, PrimaryDownLoadsThroughTheFallback)
{
    server.rule(server.primary, "/rest/*", {{"status", "503"}});
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_EQ(gridHits(server.primary), 1);
    EXPECT_EQ(gridHits(server.fallback), 1);
    EXPECT_FALSE(cache().isEmpty());
    EXPECT_EQ(grid->appsGridGroups().size(), 2u);
    // While the switch is on, the icons come from the fallback host too.
    ASSERT_TRUE(waitUntil([&] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(server.hits(server.fallback, "/img/*") - server.hits(server.fallback, "/img/news/*"), 19);
    EXPECT_EQ(server.hits(server.primary, "/img/*"), 0);
    EXPECT_EQ(loaded.count, 1);
}

// A primary host that answers nothing at all, because nothing listens on its port or because it
// stalls past the grid request's time-out, or that sends a byte a second, sends the grid through
// the fallback as a failing status does. The time-out is the grid's own 30 s on the wall clock: the network
// layer keeps it.
TEST_F(KsxAppsGridSyncTest, PrimaryRefusingOrSilentLoadsThroughTheFallback)
{
    const auto closedPort = [] {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
        const QString authority = "127.0.0.1:" + QString::number(probe.serverPort());
        probe.close();
        return authority;
    };
    struct Case
    {
        const char* name;
        QString primary;
        QList<QPair<QString, QString>> rule;
        int waitMs;
        int silentSeconds = 0;
    };
    const std::vector<Case> cases = {
        {"the connection is refused", closedPort(), {}, 10000},
        {"the answer stalls", server.primary, {{"stall_after", "0"}}, 10000, 40},
        // Ended as too slow, with the same error as a request past its deadline.
        {"the answer trickles",
         server.primary,
         {{"redirect", "/trickle/grid"}, {"status", "307"}},
         10000,
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        if (!c.rule.isEmpty())
            server.rule(c.primary, "/rest/Chumline/v2/*", c.rule);
        KsxHttpProxyHelper::setHosts(c.primary, server.fallback);
        KsxHttpProxyHelper::setProxyFallbackActive(false);
        QFile::remove(KsxAppsGrid::dataFilePath());
        auto owned = std::make_unique<KsxAppsGrid>();
        grid = owned.get();
        grid->setAppsGridBaseURL("http://" + c.primary + "/rest/Chumline/v2/iPhone/");
        env.installGrid(std::move(owned));
        loaded.count = 0;
        grid->startUpGridLoadSequence();
        // A silent server is given up on the program's clock: time runs until the fallback is asked.
        for (int step = 0; step < c.silentSeconds * 10 && gridHits(server.fallback) == 0; ++step) {
            env.virtualScheduler.advanceTo(env.clock.now() + 0.1);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }, c.waitMs));
        EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
        EXPECT_EQ(gridHits(server.fallback), 1);
        EXPECT_FALSE(cache().isEmpty());
        EXPECT_EQ(grid->getGridItems().size(), 18u);
        ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }, c.waitMs));
    }
    EXPECT_EQ(gridHits(server.primary), 1) << "the stalled request, asked once";
}

// A grid document that comes steadily, fast enough for every rule on a transfer's pace but far
// too slowly to be worth waiting for, is given up at the grid request's deadline, and the
// fallback host serves the grid. The stand-in sends 40 KB a second on the wall's clock while the
// program's runs ten times as fast: 4 KB a second for the program.
TEST_F(KsxAppsGridSyncTest, ASteadyButSlowGridIsEndedByItsDeadlineAndTheFallbackServesIt)
{
    server.rule(server.primary, "/rest/Chumline/v2/*",
                {{"redirect", "/steady/40960/grid"}, {"status", "307"}});
    const double deadline =
        KsxAsyncHttpRequest::deadlineFor(30, KsxAppsGridDocumentCache::kMaximumDocumentSize);
    grid->startUpGridLoadSequence();
    const double asked =
        ksxtest::runPaced(env, 10, deadline + 30, [this] { return gridHits(server.fallback) > 0; });
    // An answer the request did not end by itself is ended now, as a whole one (no grid).
    server.control(server.primary, "/__ctl/steady-end");
    ASSERT_TRUE(waitUntil([this] { return gridHits(server.fallback) == 1; }));
    EXPECT_GE(asked, deadline - 1) << "it moved faster than the pace rules ask: only its deadline ends it";
    EXPECT_LE(asked, deadline + 5);
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_TRUE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_FALSE(cache().isEmpty());
    EXPECT_EQ(grid->getGridItems().size(), 18u);
    EXPECT_EQ(gridHits(server.primary), 1);
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
}

// With the grid's 18 icons sent a byte a second, the grid button's picture, which the stage
// shows as soon as it has it, is asked for at once, not after the icons ahead of it.
TEST_F(KsxAppsGridSyncTest, TheGridButtonsPictureIsAskedAtOnceBesideTricklingIcons)
{
    server.rule(server.primary, "/img/icons/*", {{"redirect", "/trickle/icon"}, {"status", "302"}});
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    const double answered = env.clock.now();
    // Within a second of the wall's clock, and none of the program's.
    ASSERT_TRUE(waitUntil([&] { return server.hits(server.primary, "/img/buttons/*") == 1; }, 1000));
    ASSERT_TRUE(waitUntil([&] { return !grid->getGridItemButtonImage().isNull(); }, 2000));
    EXPECT_EQ(env.clock.now(), answered);
    EXPECT_GT(server.control(server.primary, "/__ctl/trickle-open").toInt(), 0) << "the icons still trickle";

    // The icons end as too slow, a lane's share at a time.
    for (int round = 0; round < 8 && KsxAsyncHttpRequest::inFlightCount() > 0; ++round) {
        for (int step = 0; step < 130; ++step) {
            env.virtualScheduler.advanceTo(env.clock.now() + 0.25);
            QCoreApplication::processEvents();
        }
        (void)waitUntil([] { return KsxAsyncHttpRequest::runningCount() == 0; }, 500);
    }
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
    EXPECT_EQ(server.hits(server.primary, "/img/icons/*"), 18);
}

// A redirect leads the grid request on: to a good grid it loads as it is; to an endless answer
// or to an address that is not followed, it fails like any other failure and the fallback host
// serves it.
TEST_F(KsxAppsGridSyncTest, ARedirectedGridLoadsOrFallsBackLikeAnyFailure)
{
    struct Row
    {
        const char* name;
        QList<QPair<QString, QString>> rule;
        bool fallsBack;
    };
    server.rule(server.primary, "/endless", {{"endless", "1"}});
    const std::vector<Row> rows = {
        {"to the fallback host's grid",
         {{"redirect", server.url(server.fallback, "/rest/Chumline/v2/iPhone/")}, {"status", "301"}},
         false},
        {"to an endless answer", {{"redirect", "/endless"}, {"status", "302"}}, true},
        {"to a file", {{"redirect", "file:///etc/passwd"}, {"status", "302"}}, true},
        {"in a loop", {{"redirect", "/rest/Chumline/v2/iPhone/"}, {"status", "307"}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.control(server.fallback, "/__ctl/reset");
        server.rule(server.primary, "/rest/Chumline/v2/iPhone/", row.rule);
        KsxHttpProxyHelper::setProxyFallbackActive(false);
        auto owned = std::make_unique<KsxAppsGrid>();
        grid = owned.get();
        grid->setAppsGridBaseURL("http://" + server.primary + "/rest/Chumline/v2/iPhone/");
        env.installGrid(std::move(owned));
        QFile::remove(KsxAppsGrid::dataFilePath());
        loaded.count = 0;
        grid->startUpGridLoadSequence();
        ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }, 20000));
        EXPECT_EQ(KsxHttpProxyHelper::isProxyFallbackActive(), row.fallsBack);
        EXPECT_EQ(gridHits(server.fallback), 1);
        EXPECT_FALSE(cache().isEmpty());
        EXPECT_EQ(grid->getGridItems().size(), 18u);
        ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }
}

TEST_F(KsxAppsGridSyncTest, BothDownKeepsTheOldCacheAndStillNotifies)
{
    writeCache(sampleGrid(), 2 * 86400);
    server.rule(server.primary, "/rest/*", {{"status", "503"}});
    server.rule(server.fallback, "/rest/*", {{"status", "500"}});
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_FALSE(KsxHttpProxyHelper::isProxyFallbackActive());
    EXPECT_EQ(gridHits(server.primary), 1);
    EXPECT_EQ(gridHits(server.fallback), 1);
    EXPECT_EQ(cache(), sampleGrid());
    EXPECT_EQ(grid->getGridItems().size(), 18u);
    EXPECT_EQ(loaded.count, 1);
}

TEST_F(KsxAppsGridSyncTest, AnAnswerThatIsNotAGridNeverReplacesAGoodCache)
{
    const std::vector<std::pair<const char*, QList<QPair<QString, QString>>>> answers = {
        {"html page",
         {{"body", "<html><body>Sign in to the network</body></html>"}, {"content_type", "text/html"}}},
        {"cut-off body", {{"cut_after", "200"}}},
        {"json array", {{"body", "[]"}}},
    };
    for (const auto& [name, settings] : answers) {
        SCOPED_TRACE(name);
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        server.rule(server.primary, "/rest/Chumline/v2/*", settings);
        server.rule(server.fallback, "/rest/Chumline/v2/*", settings);
        KsxHttpProxyHelper::setProxyFallbackActive(false);
        auto owned = std::make_unique<KsxAppsGrid>();
        grid = owned.get();
        grid->setAppsGridBaseURL("http://" + server.primary + "/rest/Chumline/v2/iPhone/");
        env.installGrid(std::move(owned));
        writeCache(sampleGrid(), 2 * 86400);
        loaded.count = 0;
        grid->startUpGridLoadSequence();
        ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
        EXPECT_EQ(cache(), sampleGrid());
        EXPECT_EQ(grid->getGridItems().size(), 18u);
        EXPECT_EQ(grid->aboutTWLink(), "http://www.example.com/twitter-page");
        ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }
}

TEST_F(KsxAppsGridSyncTest, ANewlyFoundInstallAsksForAFreshGrid)
{
    KsxAppsGridItem::setInstalledAppChecker([](const QString& id) { return id == "ksxalpha"; });
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 2; }));
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(gridHits(server.primary), 2);
    const QJsonArray requests = server.requests(server.primary);
    QStringList bodies;
    for (const QJsonValue& r : requests) {
        if (r.toObject()["path"].toString().startsWith("/rest/Chumline/v2/"))
            bodies << r.toObject()["body"].toString();
    }
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[0], "ia=ksxnewsdesk");
    // The server's "ia" flag (ksxbeta) and the found install (ksxalpha) both go along.
    EXPECT_EQ(bodies[1], "ia=ksxalpha,ksxbeta,ksxnewsdesk");
    KsxAppsGridInstalls reloaded;
    EXPECT_EQ(reloaded.getInstalledAppsArray(), QStringList({"ksxalpha", "ksxbeta", "ksxnewsdesk"}));
}

TEST_F(KsxAppsGridSyncTest, UsageSecondsOfAFailedReportAreSentAgain)
{
    server.rule(server.primary, "/rest/*", {{"status", "503"}});
    server.rule(server.fallback, "/rest/*", {{"status", "503"}});
    env.clock.advance(100);
    grid->startUpGridLoadSequence();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 1; }));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_put"), 100);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_cut"), 0);

    server.control(server.primary, "/__ctl/reset");
    env.clock.advance(50);
    grid->setForceGridRefreshFlag(true);
    grid->updateGridItemsIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return loaded.count == 2; }));
    const QJsonArray requests = server.requests(server.primary);
    EXPECT_EQ(QUrlQuery(requests[0].toObject()["query"].toString()).queryItemValue("ut"), "100");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_put"), 0);
    // The 50 seconds counted after the failure are still to be reported.
    grid->updateUsageTime(true);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("g_cut"), 50);
}

} // namespace
