// The grid's pictures when the server sends something that is not a picture: each address is
// asked for once per grid answer, the placeholder stays, and nobody is told that a picture came.

#include "ksxtestsupport.h"

#include "ksx/ksxappsgridimagecache.h"
#include "platform/ui/device.h"
#include "support/testpictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>

namespace {

using ksxtest::waitUntil;

QByteArray randomBytes()
{
    QByteArray out;
    quint32 x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245u + 12345u;
        out += static_cast<char>(1 + (x >> 16) % 255);
    }
    return out;
}

// Asks for the grid-button image again whenever told that it has come, as the stage does.
struct ButtonWatcher : KsxAppsGridDelegate
{
    void gridIconIsAvailable() override
    {
        ++told;
        (void)KsxAppsGrid::sharedAppsGrid()->getGridItemButtonImage();
    }
    int told = 0;
};

class KsxAppsGridImagesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        platform::Device::setKind(platform::DeviceKind::Phone);
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
        KsxAppsGridItem::setInstalledAppChecker({});
        KsxAppsGridImageCache::forgetFailures();
        auto owned = std::make_unique<KsxAppsGrid>();
        grid = owned.get();
        grid->setAppsGridBaseURL("http://" + server.primary + "/rest/Chumline/v2/iPhone/");
        grid->setDelegate(&watcher);
        env.installGrid(std::move(owned));
    }
    void TearDown() override
    {
        grid->setDelegate(nullptr);
        KsxAppsGridImageCache::forgetFailures();
        platform::Device::setKind(platform::DeviceKind::Tablet);
        EXPECT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }

    // Two seconds of the program's time, with every answer taken in as it comes.
    void runForAWhile()
    {
        for (int i = 0; i < 40; ++i) {
            env.virtualScheduler.advance(0.05);
            ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
        }
    }
    void sync()
    {
        const int before = loaded.count;
        grid->setForceGridRefreshFlag(true);
        grid->updateGridItemsIfNeeded();
        ASSERT_TRUE(waitUntil([&] { return loaded.count == before + 1; }));
        runForAWhile();
    }
    [[nodiscard]] int iconHits() const { return server.hits(server.primary, "/img/icons/*"); }
    [[nodiscard]] int buttonHits() const { return server.hits(server.primary, "/img/buttons/*"); }

    ksxtest::KsxEnvironment env{true};
    ksxtest::MakerApi server;
    ksxtest::NotificationCounter loaded{kKsxGridHasBeenLoaded};
    ButtonWatcher watcher;
    KsxAppsGrid* grid = nullptr;
};

} // namespace

TEST_F(KsxAppsGridImagesTest, AnAnswerThatIsNoPictureIsAskedForOncePerGrid)
{
    const struct
    {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"junk text", "<html>Service unavailable</html>"},
        {"random bytes", randomBytes()},
        {"a PNG claiming 30000 x 30000 pixels", hugePngHeader(30000)},
        {"a picture far larger than an icon", pngOf(KsxAppsGridImageCache::kMaximumImageSide + 1)},
        {"nothing", ""},
    };
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        server.control(server.primary, "/__ctl/reset");
        KsxAppsGridImageCache::forgetFailures();
        QDir(KsxAppsGridImageCache::imageCacheFilePath()).removeRecursively();
        watcher.told = 0;
        server.rule(server.primary, "/img/*", {{"body", QString::fromLatin1(body.toPercentEncoding())}});

        // The grid's answer fetches every icon and the button once; none is kept, nobody told.
        sync();
        EXPECT_EQ(iconHits(), 18);
        EXPECT_EQ(buttonHits(), 1);
        EXPECT_EQ(watcher.told, 0);
        EXPECT_TRUE(QDir(KsxAppsGridImageCache::imageCacheFilePath()).isEmpty());

        // The grid screen and the stage looking again: the placeholder, without a request.
        for (const auto& item : grid->allGridItems()) {
            EXPECT_TRUE(KsxAppsGridImageCache::hasFailed(item->iconURL()));
            EXPECT_TRUE(KsxAppsGrid::getGridImage(item->iconURL(), [](KsxAsyncHttpRequest&) {}).isNull());
        }
        EXPECT_TRUE(grid->getGridItemButtonImage().isNull());
        runForAWhile();
        EXPECT_EQ(iconHits(), 18);
        EXPECT_EQ(buttonHits(), 1);

        // The next grid answer asks once more.
        sync();
        EXPECT_EQ(iconHits(), 36);
        EXPECT_EQ(buttonHits(), 2);
        EXPECT_EQ(watcher.told, 0);
    }
}

// A server mended meanwhile is asked again with the next grid answer, and the stage is told once.
TEST_F(KsxAppsGridImagesTest, AMendedServerIsAskedAgainAtTheNextGridAndTheStageIsToldOnce)
{
    server.rule(server.primary, "/img/*", {{"body", "not a picture"}});
    sync();
    EXPECT_EQ(buttonHits(), 1);
    EXPECT_EQ(watcher.told, 0);

    // Mended, but nothing is asked for until the next grid answer.
    server.control(server.primary, "/__ctl/reset");
    EXPECT_TRUE(grid->getGridItemButtonImage().isNull());
    runForAWhile();
    EXPECT_EQ(buttonHits(), 0);

    sync();
    EXPECT_EQ(buttonHits(), 1);
    EXPECT_EQ(watcher.told, 1);
    EXPECT_FALSE(grid->getGridItemButtonImage().isNull());
    for (const auto& item : grid->allGridItems()) {
        EXPECT_FALSE(KsxAppsGridImageCache::hasFailed(item->iconURL()));
        EXPECT_FALSE(KsxAppsGrid::getGridImage(item->iconURL()).isNull());
    }
}

// A server that is down or answers with an error status is no broken picture: the next look
// tries again, as a failed download always did.
TEST_F(KsxAppsGridImagesTest, AnErrorStatusIsNoFailedPicture)
{
    server.rule(server.primary, "/img/*", {{"status", "503"}});
    sync();
    EXPECT_EQ(iconHits(), 18);
    for (const auto& item : grid->allGridItems())
        EXPECT_FALSE(KsxAppsGridImageCache::hasFailed(item->iconURL()));
    EXPECT_EQ(watcher.told, 0);
}
