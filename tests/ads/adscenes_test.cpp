// Whole-program scenes of the ads: the stage driver against the stand-in server, the simulated
// ad networks scripted per scene.

#include "e2e/driverrun.h"
#include "ksx/ksxtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace driverrun;

QString writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

std::vector<Event> events(const std::vector<Event>& trace, const QString& kind)
{
    return select(trace, kind, 0, 1e9);
}

QStringList names(const std::vector<Event>& list)
{
    QStringList out;
    for (const Event& e : list) {
        out << e.name;
    }
    return out;
}

// The time of the first "ad-call" whose text starts with `prefix`, at or after `from`.
double callAt(const std::vector<Event>& trace, const QString& prefix, double from)
{
    for (const Event& e : trace) {
        if (e.event == "ad-call" && e.t >= from - 1e-6 && e.name.startsWith(prefix)) {
            return e.t;
        }
    }
    return -1;
}

TEST(AdScenes, BannersFollowTheConfiguredOrderHandOverOnFailureAndTimeOutAndTheHouseAdFillsLast)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    const QString networks = writeFile(dir.path() + "/networks.json", R"({
        "inmobi.banner": {"answer": "fail", "delay": 2},
        "mobclix.banner": {"answer": "silent"},
        "admob.banner": {"answer": "fail", "delay": 1},
        "millennialmedia.banner": {"answer": "fail", "delay": 1}})");
    const DriverRun run =
        drive("150.0 quit\n", dir.path() + "/out",
              {"--api-host", api.primary, "--fallback-host", api.fallback, "--ad-networks", networks});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");

    // The first walk starts before the grid arrives, on the built-in list: every network fails
    // in turn and the bundled banner fills the slot.
    const auto shown = events(trace, "banner-shown");
    ASSERT_GE(shown.size(), 2u) << names(shown).join(' ').toStdString();
    EXPECT_EQ(shown[0].name, "ksxdefault");
    EXPECT_NEAR(shown[0].t, 4.1, 0.3);

    // The next walk, 60 s later, follows the grid's list: iad gives nothing, InMobi fails after
    // 2 s, Mobclix never answers and is dropped after 10 s, AdMob and Millennial Media fail, and
    // the house ad from the stand-in server fills the slot.
    const double walk = shown[0].t + 60;
    const double inmobi = callAt(trace, "inmobi banner: reload request", walk - 0.05);
    const double mobclix = callAt(trace, "mobclix banner: get ad", walk);
    const double admob = callAt(trace, "admob banner: load default request", walk);
    const double mm = callAt(trace, "millennialmedia banner: refresh", walk);
    EXPECT_NEAR(inmobi, walk, 0.05);
    EXPECT_NEAR(mobclix - inmobi, 2.0, 0.05);
    EXPECT_NEAR(admob - mobclix, 10.0, 0.05);
    EXPECT_NEAR(mm - admob, 1.0, 0.05);
    EXPECT_EQ(names(select(trace, "banner-timeout", walk, walk + 20)), QStringList{"mobclix2"});
    ASSERT_EQ(shown[1].name, "kestrixp");
    EXPECT_GT(shown[1].t, mm + 1.0 - 0.05);
    EXPECT_LT(shown[1].t, mm + 1.0 + 5.0);

    // The house ad was asked for with a POST the server accepted, and its picture was fetched.
    bool post = false;
    bool picture = false;
    for (const QJsonValue& r : api.requests(api.primary)) {
        const QJsonObject o = r.toObject();
        post = post ||
               (o["method"].toString() == "POST" && o["path"].toString() == "/rest/chumline/v1/housead/");
        picture = picture || o["path"].toString().startsWith("/housead/banner");
    }
    EXPECT_TRUE(post);
    EXPECT_TRUE(picture);
}

TEST(AdScenes, WithTheHouseAdServerDownTheBundledBannerShows)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    api.rule(api.primary, "/rest/chumline/v1/housead/", {{"status", "503"}});
    const QString networks =
        writeFile(dir.path() + "/networks.json", R"({"*.banner": {"answer": "fail", "delay": 0.5}})");
    const DriverRun run =
        drive("90.0 screenshot slot.png\n100.0 quit\n", dir.path() + "/out",
              {"--api-host", api.primary, "--fallback-host", api.fallback, "--ad-networks", networks});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");
    EXPECT_EQ(names(events(trace, "banner-shown")), (QStringList{"ksxdefault", "ksxdefault"}));
    EXPECT_GE(api.hits(api.primary, "/rest/chumline/v1/housead/"), 1);

    // The slot shows one of the two bundled pictures: dark blue or dark red, not the stage.
    const QImage shot(dir.path() + "/out/slot.png");
    ASSERT_FALSE(shot.isNull());
    const QColor c = shot.pixelColor(shot.width() / 2, 10);
    EXPECT_TRUE(c.blue() > c.red() + 40 || c.red() > c.blue() + 40) << c.name().toStdString();
}

TEST(AdScenes, WithNoServerAtAllTheBundledBannerStillShows)
{
    QTemporaryDir dir;
    const QString networks =
        writeFile(dir.path() + "/networks.json", R"({"*.banner": {"answer": "silent"}})");
    const DriverRun run =
        drive("80.0 quit\n", dir.path() + "/out",
              {"--api-host", "127.0.0.1:" + QString::number(ksxtest::refusedPort()), "--fallback-host",
               "127.0.0.1:" + QString::number(ksxtest::refusedPort()), "--ad-networks", networks});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");
    // InMobi, AdMob and Millennial Media are each given up after 10 s.
    EXPECT_EQ(names(events(trace, "banner-timeout")), (QStringList{"inmobi", "admob", "millenialmedia"}));
    const auto shown = events(trace, "banner-shown");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].name, "ksxdefault");
    EXPECT_NEAR(shown[0].t, 30.1, 0.3);
}

TEST(AdScenes, OneFullScreenAdAfter40sPausesTheStageUntilItIsClosed)
{
    QTemporaryDir dir;
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    const QString networks =
        writeFile(dir.path() + "/networks.json",
                  R"({"chartboost": {"answer": "fill", "delay": 1, "modalSeconds": 0}})");
    const DriverRun run =
        drive("60.0 screenshot ad.png\n62.0 tap simulatedAdClose\n150.0 quit\n", dir.path() + "/out",
              {"--api-host", api.primary, "--fallback-host", api.fallback, "--ad-networks", networks});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto trace = readTrace(dir.path() + "/out/trace.jsonl");

    ASSERT_EQ(names(select(trace, "screen-shown", 0, 150, {"simulated Chartboost interstitial"})).size(), 1);
    const Event ad = select(trace, "screen-shown", 0, 150, {"simulated Chartboost interstitial"})[0];
    EXPECT_GT(ad.t, 40.0);
    EXPECT_LT(ad.t, 60.0);
    // The announcement played right before it.
    const auto leadIn = select(trace, "sound", ad.t - 10, ad.t, {"word_sponsor"});
    EXPECT_EQ(leadIn.size(), 1u);
    const auto end = select(trace, "screen-closed", 62.0, 62.2, {"simulated Chartboost interstitial"});
    ASSERT_EQ(end.size(), 1u);
    // Nothing moves on the stage while the ad is up; the show goes on after it.
    EXPECT_TRUE(select(trace, "animation-start", ad.t + 0.01, end[0].t - 0.01).empty());
    const auto after = firstAfter(trace, "animation-start", end[0].t);
    ASSERT_TRUE(after);
    EXPECT_LT(after->t - end[0].t, 5.0);

    QFile analytics(dir.path() + "/out/analytics.jsonl");
    ASSERT_TRUE(analytics.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(analytics.readAll());
    EXPECT_EQ(log.count("FullPageAdShown"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(R"("provider":"chartboost")"));
}

} // namespace
