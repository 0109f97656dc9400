/*
 * Checks AppsGridNews and its neighbours in the promo layer inside a KsxEnvironment built for each
 * test. The device kind selects the display resolution and the server path. Installing a grid
 * makes it the shared grid for both AppsGridNews and KsxAppsGrid. JSON updates hand extra keys to
 * static receivers, and the news, analytics and activity indicator helpers route through shared
 * platform objects. TearDown resets the device kind and both receivers because they are static and
 * would otherwise carry into later tests.
 */
#include "ksx/ksxtestsupport.h"

#include "platform/services/analyticssink.h"
#include "platform/ui/device.h"
#include "promo/appsgridnews.h"
#include "promo/asynchttprequest.h"
#include "promo/kestrixnews.h"
#include "promo/ksxzorbanalitics.h"
#include "promo/networkactivityindicator.h"

#include <QFile>
#include <QWidget>

#include "platform/ui/application.h"

namespace {

class AppsGridNewsTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        platform::Device::setKind(platform::DeviceKind::Tablet);
        AppsGridNews::setVideoListsReceiver({});
        AppsGridNews::setVideoAdProvidersReceiver({});
    }
    // Each test gets a fresh environment, and grids and news managers are installed through it.
    ksxtest::KsxEnvironment env{true};
};

TEST_F(AppsGridNewsTest, DisplayResolutionAndServerAddressFollowTheDevice)
{
    // Both hosts are set before any grid is built. The expected base addresses use only the first
    // host.
    KsxHttpProxyHelper::setHosts("api.test:81", "api2.test:82");
    const std::vector<std::tuple<platform::DeviceKind, QString, QString>> cases = {
        {platform::DeviceKind::Tablet, "1024", "http://api.test:81/rest/Chumline/v2/iPad/"},
        {platform::DeviceKind::PhoneRetina, "960", "http://api.test:81/rest/Chumline/v2/iPhone/"},
        {platform::DeviceKind::Phone, "480", "http://api.test:81/rest/Chumline/v2/iPhone/"},
    };
    // A new grid is installed for each device kind, so each base address comes from a grid built
    // after the kind changed. The expected refresh intervals are one day and one week in seconds.
    for (const auto& [kind, resolution, address] : cases) {
        platform::Device::setKind(kind);
        EXPECT_EQ(AppsGridNews::getDisplayResolutionStr(), resolution);
        AppsGridNews* grid = &env.installGrid(std::make_unique<AppsGridNews>());
        EXPECT_EQ(grid->appsGridBaseURL(), address);
        EXPECT_EQ(grid, AppsGridNews::sharedAppsGridNews());
        EXPECT_EQ(grid, KsxAppsGrid::sharedAppsGrid());
        EXPECT_DOUBLE_EQ(grid->appsGridRefreshInterval(), 86400);
        EXPECT_DOUBLE_EQ(grid->pushTokenRefreshInterval(), 604800);
        EXPECT_TRUE(grid->videoSharingGalleryEnabled());
    }
}

TEST_F(AppsGridNewsTest, HandsTheProgramsKeysOnAfterTheLibrarysOwn)
{
    std::vector<QJsonValue> lists;
    std::vector<QJsonValue> videoAds;
    AppsGridNews::setVideoListsReceiver([&](const QJsonValue& v) { lists.push_back(v); });
    AppsGridNews::setVideoAdProvidersReceiver([&](const QJsonValue& v) { videoAds.push_back(v); });
    AppsGridNews* grid = &env.installGrid(std::make_unique<AppsGridNews>());

    // The sample document is read from the source tree, so VELLUMCAST_SOURCE_DIR must be defined
    // when the test is built.
    QFile file(QStringLiteral(VELLUMCAST_SOURCE_DIR "/tools/maker-api/sample-grid.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The update must succeed and call each receiver exactly once.
    ASSERT_TRUE(grid->updateAppsGridWithJSONStr(QString::fromUtf8(file.readAll()), true));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].toObject().contains("topList"));
    ASSERT_EQ(videoAds.size(), 1u);
    EXPECT_EQ(videoAds[0].toArray().at(0).toString(),
              "kestrixv:http://127.0.0.1:18080/rest/Chumline/v1/videoads/");
    EXPECT_EQ(grid->fullScreenAdProvidersList(), QStringList({"chartboost", "admob"}));

    // A single provider string counts as a list of one; absent keys are handed on as absent.
    (void)grid->updateAppsGridWithJSONStr(
        R"({"videoAdProviders": "kestrixv:http://x/", "fullPageAdProviders": 3})", false);
    // The second document has no video list key, so the receiver is still called, with an
    // undefined value. The numeric full-page provider value yields an empty list.
    EXPECT_TRUE(lists[1].isUndefined());
    EXPECT_EQ(videoAds[1].toArray().size(), 1);
    EXPECT_EQ(grid->fullScreenAdProvidersList(), QStringList());
    // Text that is no document hands nothing on.
    (void)grid->updateAppsGridWithJSONStr("<html>", false);
    // Unparsable text leaves the lists receiver uncalled, so its count stays at two.
    EXPECT_EQ(lists.size(), 2u);
}

TEST_F(AppsGridNewsTest, ProgramsSharedObjectsAreFoundOnlyWhenTheyAreTheProgramsOwn)
{
    // The environment's plain grid and news manager are not the program's.
    EXPECT_EQ(AppsGridNews::sharedAppsGridNews(), nullptr);
    EXPECT_EQ(KestrixNews::sharedNews(), nullptr);
    // Both lookups return the news manager only after a KestrixNews is installed.
    // invalidateLastCheckDate is observed through the base class's invalidation counter rising by
    // exactly one.
    KestrixNews* news = &env.installNews(std::make_unique<KestrixNews>());
    EXPECT_EQ(news, KestrixNews::sharedNews());
    EXPECT_EQ(news, KsxNews::sharedNews());
    const int before = KsxNews::invalidationCount();
    KestrixNews::invalidateLastCheckDate();
    EXPECT_EQ(KsxNews::invalidationCount(), before + 1);
}

TEST_F(AppsGridNewsTest, TouchEventsAndTheProgramsOwnIndicator)
{
    std::vector<std::pair<QString, QVariantMap>> events;
    // The listener is cleared right after the single event so later logging cannot append to
    // events, which goes out of scope at the end of the test.
    platform::AnalyticsSink::shared().setListener(
        [&](const QString& name, const QVariantMap& args) { events.emplace_back(name, args); });
    KsxZorbAnalitics::logUITouch("head");
    platform::AnalyticsSink::shared().setListener({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "UITouches");
    EXPECT_EQ(events[0].second, (QVariantMap{{"touches", "head"}}));

    // Two offs after one on bring the count to zero, not below it. The application's indicator is
    // then reported hidden.
    NetworkActivityIndicator::init();
    NetworkActivityIndicator::on();
    EXPECT_EQ(NetworkActivityIndicator::count(), 1);
    NetworkActivityIndicator::off();
    NetworkActivityIndicator::off();
    EXPECT_EQ(NetworkActivityIndicator::count(), 0);
    EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
}

} // namespace
