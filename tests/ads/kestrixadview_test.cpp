// The house-ad banner against the local stand-in server, on the virtual clock.

#include "ads/kestrixadview.h"
#include "adstestsupport.h"
#include "ksx/ksxasynchttprequest.h"
#include "ksx/ksxtestsupport.h"
#include "ksx/ksxuidevicehardware.h"
#include "platform/ui/device.h"
#include "support/testpictures.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QUrlQuery>

namespace {

class Reports : public KestrixAdViewDelegate
{
  public:
    void KestrixAdRequestSucceeded(KestrixAdView*) override { ++succeeded; }
    void KestrixAdRequestFailed(KestrixAdView*) override { ++failed; }
    [[nodiscard]] int total() const { return succeeded + failed; }
    int succeeded = 0;
    int failed = 0;
};

const QString kAdPath = QStringLiteral("/rest/chumline/v1/housead/");

class HouseAd : public AdsTest
{
  protected:
    // The host switch as a new launch has it, for this test.
    std::optional<platform::ScopedShared<KsxHttpProxyHelper>> m_proxy;

    void SetUp() override
    {
        AdsTest::SetUp();
        m_proxy.emplace();
        // The body of the banner request; fresh for each test, in its home folder.
        installs.emplace(std::make_unique<KsxAppsGridInstalls>());
        ASSERT_TRUE(api.isRunning());
        KsxHttpProxyHelper::setHosts(api.primary, api.fallback);
    }
    void TearDown() override
    {
        view.reset();
        QCoreApplication::processEvents();
        m_proxy.reset();
        AdsTest::TearDown();
    }
    [[nodiscard]] AdProvider provider(const QString& prefix, const QString& query = {}) const
    {
        return *AdProvider::providerFromString(prefix + api.url(api.primary, kAdPath) + query);
    }
    // Waits for the server, which answers in real time, until `done` or 10 s; virtual time moves
    // by at most a second meanwhile, so that the 20 s rule does not pass while waiting.
    bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        const double until = now() + 1.0;
        while (!done()) {
            if (timer.elapsed() > 10000) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
            if (now() < until) {
                advance(0.01);
            }
        }
        return true;
    }
    // Every request has been answered (a picture's request starts before its description's
    // request ends), and the time of any report the view schedules has passed.
    void settle()
    {
        ASSERT_TRUE(waitFor([] {
            return KsxAsyncHttpRequest::inFlightCount() == 0 && KsxAsyncHttpRequest::queuedCount() == 0;
        }));
        advance(0.6);
    }
    void create(const AdProvider& p)
    {
        view = std::make_unique<KestrixAdView>(p, KestrixAdView::kFormatTablet, &reports);
    }

    std::optional<platform::ScopedShared<KsxAppsGridInstalls>> installs;
    ksxtest::MakerApi api;
    Reports reports;
    std::unique_ptr<KestrixAdView> view;
};

TEST(HouseAdSignature, MatchesTheKnownVector)
{
    EXPECT_EQ(KestrixAdView::cidForDevice("0123456789abcdef0123456789abcdef01234567"),
              "f56d74afdd1fc6c51a573301f911430ab7f8c053");
}

TEST_F(HouseAd, AGetShowsTheServersPictureWithItsLink)
{
    create(provider("kestrix:"));
    ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
    settle();
    EXPECT_EQ(reports.succeeded, 1);
    EXPECT_EQ(reports.failed, 0);
    EXPECT_TRUE(view->isAdLoaded());
    EXPECT_EQ(view->adImage().size(), QSize(728, 90));
    EXPECT_TRUE(view->adActionUrl().contains("/store/app?id="));
    const QJsonArray requests = api.requests(api.primary);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].toObject()["method"].toString(), "GET");
    const QUrlQuery query(requests[0].toObject()["query"].toString());
    EXPECT_EQ(query.queryItemValue("w"), "728");
    EXPECT_EQ(query.queryItemValue("h"), "90");
    EXPECT_FALSE(query.hasQueryItem("cid"));
    EXPECT_TRUE(requests[1].toObject()["path"].toString().startsWith("/housead/"));
}

TEST_F(HouseAd, APostIsSignedForTheDeviceAndRefusedWithoutAKnownDevice)
{
    // No language setting at all: the "C" locale. The language code is the one every request
    // to the maker sends.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    platform::Device::setPreferredLanguages({"en"});
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(before);
        platform::Device::setPreferredLanguages({});
    });
    api.control(api.primary, "/__ctl/housead?did=" + KsxUIDeviceHardware::uniqueIdentifier());
    create(provider("kestrixp:", "?src=grid"));
    ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
    EXPECT_EQ(reports.succeeded, 1);
    const QJsonObject request = api.requests(api.primary)[0].toObject();
    EXPECT_EQ(request["method"].toString(), "POST");
    EXPECT_TRUE(request["body"].toString().startsWith("ia="));
    // The provider's own query comes first, the parameters follow with "&".
    EXPECT_TRUE(request["query"].toString().startsWith("src=grid&"));
    const QUrlQuery query(request["query"].toString());
    EXPECT_EQ(query.queryItemValue("cid"),
              KestrixAdView::cidForDevice(KsxUIDeviceHardware::uniqueIdentifier()));
    EXPECT_EQ(query.queryItemValue("platform"), "iPad");
    for (const char* key : {"appid", "v"}) {
        EXPECT_FALSE(query.queryItemValue(key).isEmpty()) << key;
    }
    EXPECT_EQ(query.queryItemValue("lc"), "en");

    api.control(api.primary, "/__ctl/housead?forget=1");
    view->setAdProvider(provider("kestrixp:"));
    view->refreshAd();
    ASSERT_TRUE(waitFor([&] { return reports.total() > 1; }));
    EXPECT_EQ(reports.failed, 1);
    // A failure keeps the picture on show.
    EXPECT_TRUE(view->isAdLoaded());
}

TEST_F(HouseAd, RepliesThatAreNotAnAdFailOnceAndASingleObjectCounts)
{
    const std::vector<std::pair<QString, bool>> cases{
        {R"({"ad": []})", false},
        {R"({"ad": [{"actionURL": 1, "imageURL": "http://x/y.png"}]})", false},
        {R"({"ad": [{"actionURL": "http://x/"}]})", false},
        {R"(["ad"])", false},
        {R"({"ad": [)", false},
        {R"({"ad": {"actionURL": "http://a/", "imageURL": "IMG"}})", true},
        {R"({"ad": [{"actionURL": "http://a/", "imageURL": "IMG"}, 7]})", true}};
    const QString picture = api.url(api.primary, "/housead/banner2_728x90.png");
    for (const auto& [body, ok] : cases) {
        reports = Reports();
        api.rule(api.primary, kAdPath,
                 {{"body", QString(body).replace("IMG", picture)}, {"content_type", "application/json"}});
        view = std::make_unique<KestrixAdView>(provider("kestrix:"), KestrixAdView::kFormatTablet, &reports);
        ASSERT_TRUE(waitFor([&] { return reports.total() > 0; })) << body.toStdString();
        settle();
        EXPECT_EQ(reports.succeeded, ok ? 1 : 0) << body.toStdString();
        EXPECT_EQ(reports.failed, ok ? 0 : 1) << body.toStdString();
    }
    // Neither an error status nor a picture that does not decode shows anything.
    for (const auto& rule :
         {QList<QPair<QString, QString>>{{"status", "500"}},
          QList<QPair<QString, QString>>{{"body", R"({"ad": [{"actionURL": "http://a/", "imageURL": ")" +
                                                      api.url(api.primary, "/store/x") + "\"}]}"}}}) {
        reports = Reports();
        api.rule(api.primary, kAdPath, rule);
        view = std::make_unique<KestrixAdView>(provider("kestrix:"), KestrixAdView::kFormatTablet, &reports);
        ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
        settle();
        EXPECT_EQ(reports.failed, 1);
        EXPECT_FALSE(view->isAdLoaded());
    }
}

TEST_F(HouseAd, ARefreshWithin20sAsksNoServerAndTheSamePictureIsNotFetchedAgain)
{
    const QString picture = api.url(api.primary, "/housead/banner1_728x90.png");
    api.rule(api.primary, kAdPath,
             {{"body", R"({"ad": [{"actionURL": "http://a/", "imageURL": ")" + picture + "\"}]}"}});
    create(provider("kestrix:"));
    ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
    EXPECT_EQ(api.hits(api.primary, kAdPath), 1);

    advance(5.0);
    view->refreshAd();
    EXPECT_EQ(reports.succeeded, 1);
    advance(0.11);
    EXPECT_EQ(reports.succeeded, 2);
    EXPECT_EQ(api.hits(api.primary, kAdPath), 1);

    // A new provider asks the server again; the picture on show is kept without a fetch.
    view->setAdProvider(provider("kestrix:"));
    view->refreshAd();
    ASSERT_TRUE(waitFor([&] { return reports.total() > 2; }));
    EXPECT_EQ(reports.succeeded, 3);
    EXPECT_EQ(api.hits(api.primary, kAdPath), 2);
    EXPECT_EQ(api.hits(api.primary, "/housead/banner1_728x90.png"), 1);
}

TEST_F(HouseAd, WithoutAPictureARefreshWithin20sStaysSilent)
{
    api.rule(api.primary, kAdPath, {{"status", "500"}});
    create(provider("kestrix:"));
    ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
    view->refreshAd();
    settle();
    EXPECT_EQ(reports.total(), 1);
}

TEST_F(HouseAd, AReplyToAnOlderRequestIsDroppedSilently)
{
    api.rule(api.primary, kAdPath, {{"delay_ms", "300"}});
    create(provider("kestrix:"));
    view->setAdProvider(provider("kestrix:"));
    // The older request's reply arrives 0.3 s later and its callback has run once the request
    // is no longer in flight.
    settle();
    EXPECT_EQ(reports.total(), 0);
    EXPECT_EQ(api.hits(api.primary, kAdPath), 1);
}

TEST_F(HouseAd, AnAddressThatCannotBeRequestedFailsAtOnce)
{
    create(*AdProvider::providerFromString("kestrix:"));
    advance(0.01);
    EXPECT_EQ(reports.failed, 1);
}

TEST_F(HouseAd, TheDefaultBannersAlternateAndTheirAbsenceFails)
{
    writeDefaultBanners();
    create(*AdProvider::providerFromString("ksxdefault"));
    EXPECT_EQ(reports.total(), 0);
    advance(0.11);
    EXPECT_EQ(reports.succeeded, 1);
    const QString first = view->defaultImageName();
    view->refreshAd();
    advance(0.11);
    EXPECT_EQ(reports.succeeded, 2);
    EXPECT_NE(view->defaultImageName(), first);
    EXPECT_TRUE(view->adActionUrl().isEmpty());

    QFile::remove(bundleDir() + "/Quibs-revenge-728x90.png");
    QFile::remove(bundleDir() + "/Quibs-revenge2-728x90.png");
    view->refreshAd();
    advance(0.11);
    EXPECT_EQ(reports.failed, 1);
}

// A picture that claims a size no banner has is refused before it is decoded: the ad fails, as
// one that does not decode does, and nothing shows.
TEST_F(HouseAd, APictureClaimingAHugeSizeFailsWithoutBeingDecoded)
{
    const QString picture = api.url(api.primary, "/housead/huge.png");
    api.rule(api.primary, kAdPath,
             {{"body", R"({"ad": [{"actionURL": "http://a/", "imageURL": ")" + picture + "\"}]}"},
              {"content_type", "application/json"}});
    for (const QByteArray& body : {hugePngHeader(30000), pngOf(KestrixAdView::kMaximumImageSide + 1)}) {
        reports = Reports();
        api.rule(api.primary, "/housead/huge.png", {{"body", QString::fromLatin1(body.toPercentEncoding())}});
        create(provider("kestrix:"));
        ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
        settle();
        EXPECT_EQ(reports.failed, 1);
        EXPECT_EQ(reports.succeeded, 0);
        EXPECT_FALSE(view->isAdLoaded());
        EXPECT_TRUE(view->adImage().isNull());
    }
    EXPECT_EQ(api.hits(api.primary, "/housead/huge.png"), 2);
}

TEST_F(HouseAd, PicturesLargerThanTheSlotAreCutToItsTopLeft)
{
    const QString picture = api.url(api.primary, "/housead/banner3_1000x200.png");
    api.rule(api.primary, kAdPath,
             {{"body", R"({"ad": [{"actionURL": "http://a/", "imageURL": ")" + picture + "\"}]}"}});
    create(provider("kestrix:"));
    ASSERT_TRUE(waitFor([&] { return reports.total() > 0; }));
    EXPECT_EQ(reports.succeeded, 1);
    EXPECT_EQ(view->adImage().size(), QSize(728, 90));
}

} // namespace
