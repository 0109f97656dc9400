#include "ksxtestsupport.h"

#include "ksx/ksxanalitics.h"
#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxlocalizationlib.h"
#include "ksx/ksxuidevicehardware.h"
#include "ksx/ksxurlutils.h"
#include "platform/services/analyticssink.h"

#include <QTimeZone>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QUrlQuery>

#include <cstdlib>
#include <ctime>

namespace {

using ksxtest::waitUntil;

// One analytics event as the sink reported it: its name and its arguments.
struct LoggedEvent
{
    QString name;
    QVariantMap args;
};

// Replaces the shared sink's listener for its lifetime and clears it on destruction, so no later
// test reaches a dead recorder.
class EventRecorder
{
  public:
    EventRecorder()
    {
        platform::AnalyticsSink::shared().setListener([this](const QString& name, const QVariantMap& args) {
            events.push_back({name, args});
        });
    }
    ~EventRecorder() { platform::AnalyticsSink::shared().setListener({}); }
    // Copying is deleted because the listener captures this; a copy would leave the listener
    // writing into the original.
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;
    std::vector<LoggedEvent> events;
};

class KsxAnaliticsTest : public ::testing::Test
{
  protected:
    ksxtest::KsxEnvironment env{true};
    // Declared after env, so the recorder is built inside the test's fresh environment and is gone
    // before that environment ends.
    EventRecorder recorder;
};

TEST_F(KsxAnaliticsTest, OneTimeEventsAreLoggedOnceWithARunningNumber)
{
    // A fresh shared record of one-time events for this test, so names logged in earlier tests do
    // not count as already seen.
    platform::ScopedShared<KsxAnalitics::OneTimeEvents> fresh;
    KsxAnalitics::logOneTimeEvent("A");
    KsxAnalitics::logOneTimeEvent("B");
    // The repeated "A" logs nothing, leaving two events; seqID counts the logged events from 0, so
    // "B" carries 1.
    KsxAnalitics::logOneTimeEvent("A");
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].args["seqID"].toInt(), 0);
    EXPECT_EQ(recorder.events[1].name, "B");
    EXPECT_EQ(recorder.events[1].args["seqID"].toInt(), 1);
}

TEST_F(KsxAnaliticsTest, GridHooksLogTheirEvents)
{
    KsxAppsGrid* grid = KsxAppsGrid::sharedAppsGrid();
    (void)grid->updateAppsGridWithJSONStr(
        R"({"appGroups": [{"id": "featured", "appGroupItems": [{"friendId": "ksxa"}]}]})", true);
    const KsxAppsGridItem& item = *grid->allGridItems().at(0);
    // Page -1 and the group count are both outside 0 to getGroupCount() - 1, and neither logs an
    // event.
    grid->didShowPage(-1);
    grid->didShowPage(grid->getGroupCount());
    EXPECT_TRUE(recorder.events.empty());
    grid->didShowPage(0);
    grid->didClickOnGridItemWillOpenAppStorePage(item);
    grid->didClickOnGridItemWillOpenAppOnDevice(item);
    grid->didClickOnGridItemGiftIcon(item);
    grid->didClickOnGridItemTellAFriendIcon();
    grid->didSendTellAFriendEMail();
    grid->didCloseGridView();
    KsxAnalitics::logPushNotificationsSubscription("yes");
    // animStartEvent adds nothing to the recording: the count below must equal the eight expected
    // entries, which end with the subscription event.
    KsxAnalitics::animStartEvent("folder");
    const std::vector<std::pair<QString, QVariantMap>> expected = {
        {"GridPageShown", {{"group", "featured"}}},
        {"GridIconClicked", {{"appName", "ksxa in store"}}},
        {"GridIconClicked", {{"appName", "ksxa on device"}}},
        {"GridIconClicked", {{"GridGiftAnApp", "ksxa"}}},
        {"GridTellAFriend", {}},
        {"GridTellAFriendEmailSent", {}},
        {"GridClose", {}},
        {"PushNotifications", {{"subscribed", "yes"}}},
    };
    ASSERT_EQ(recorder.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.events[i].name, expected[i].first);
        EXPECT_EQ(recorder.events[i].args, expected[i].second) << expected[i].first.toStdString();
    }
}

class KsxPushTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        grid = KsxAppsGrid::sharedAppsGrid();
        (void)grid->updateAppsGridWithJSONStr(
            QString(R"({"pnp": "http://%1/rest/Chumline/v1/push/register/"})").arg(server.primary), false);
    }
    // Hits on the register path at the primary host, read straight from the server's control
    // endpoint.
    int uploads() const { return server.hits(server.primary, "/rest/Chumline/v1/push/register/"); }

    ksxtest::KsxEnvironment env{true};
    ksxtest::MakerApi server;
    KsxAppsGrid* grid = nullptr;
};

TEST_F(KsxPushTest, TokenIsUploadedAtMostOnceAWeek)
{
    // The length is given explicitly because the token ends in a zero byte, which a plain string
    // literal would cut off; each byte becomes two uppercase hex digits, giving "0AFF00".
    const QByteArray token("\x0a\xff\x00", 3);
    // Exactly 604800 s, one week, before now: the first call keeps the token but sends nothing, so
    // a week to the second is not yet enough.
    platform::UserDefaults::standard().setDouble("lastAPNReg", env.clock.now() - 604800);
    grid->registerForPushWithProvider(token);
    EXPECT_EQ(grid->push().pushDeviceToken(), "0AFF00");
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);

    // One more second passes the week, so this call uploads and stores the current time as
    // lastAPNReg.
    env.clock.advance(1);
    grid->registerForPushWithProvider(token);
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(uploads(), 1);
    EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().doubleForKey("lastAPNReg"), env.clock.now());
    // The token travels as the pt query item, beside the standard device, version and time-zone
    // parameters.
    const QUrlQuery query(server.requests(server.primary)[0].toObject()["query"].toString());
    EXPECT_EQ(query.queryItemValue("pt"), "0AFF00");
    for (const char* key : {"appname", "v", "model", "did", "os", "lc", "tz", "tzo"})
        EXPECT_TRUE(query.hasQueryItem(key)) << key;

    // An hour after a successful upload the week has not passed again, so no request starts.
    env.clock.advance(3600);
    grid->registerForPushWithProvider(token);
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
}

// The token's upload names the program with its version, as every request does, and carries no
// credential. (The whole program's other requests are the request-headers scene's.)
TEST_F(KsxPushTest, TheUploadNamesTheProgramAndCarriesNoCredential)
{
    // Named as the program names itself at its start; this test program has a name of its own.
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString version = QCoreApplication::applicationVersion();
    // Sets the program's own display name and version for the request, and the guard below puts
    // the test program's values back even when an assertion ends the test early.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vellumcast"));
    QCoreApplication::setApplicationVersion(KsxAppsGridItem::getAppVersion());
    const auto restore = qScopeGuard([&] {
        QGuiApplication::setApplicationDisplayName(displayName);
        QCoreApplication::setApplicationVersion(version);
    });
    grid->registerForPushWithProvider("\x01");
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    const QJsonArray arrived = server.arrived(server.primary, "/rest/Chumline/v1/push/register/");
    ASSERT_EQ(arrived.size(), 1);
    const QJsonObject headers = arrived[0].toObject()["headers"].toObject();
    QString agent;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        // Header names are compared without case, as HTTP treats them, so neither an Authorization
        // nor a Cookie header can pass in another spelling.
        EXPECT_FALSE(it.key().compare("Authorization", Qt::CaseInsensitive) == 0 ||
                     it.key().compare("Cookie", Qt::CaseInsensitive) == 0)
            << it.key().toStdString();
        if (it.key().compare("User-Agent", Qt::CaseInsensitive) == 0)
            agent = it.value().toString();
    }
    // The agent must carry the version, and either the URL scheme or the program's name in any
    // case.
    EXPECT_TRUE(agent.contains(KsxAppsGridItem::getAppVersion()) &&
                (agent.contains(KsxAppsGridItem::getAppURLScheme()) ||
                 agent.contains("vellumcast", Qt::CaseInsensitive)))
        << "User-Agent: \"" << agent.toStdString() << "\"";
}

TEST_F(KsxPushTest, AFailedUploadIsTriedAgainNextTime)
{
    // Every push path now answers 500, so the upload fails.
    server.rule(server.primary, "/rest/Chumline/v1/push/*", {{"status", "500"}});
    grid->registerForPushWithProvider("\x01");
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    // A failed upload stores no time, so the next call is not held back by the weekly rule; the
    // second call makes a second hit.
    EXPECT_FALSE(platform::UserDefaults::standard().contains("lastAPNReg"));
    grid->registerForPushWithProvider("\x01");
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(uploads(), 2);
}

TEST_F(KsxPushTest, NoAddressNoUpload)
{
    (void)grid->updateAppsGridWithJSONStr("{}", false);
    // An empty grid carries no "pnp" address, which disables push, and registering then starts no
    // request.
    EXPECT_FALSE(grid->arePushNotificationsEnabled());
    grid->registerForPushWithProvider("\x01");
    EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
}

TEST_F(KsxPushTest, FirstRegistrationAnswerOnlyOnce)
{
    // The first call answers true and every later one false.
    EXPECT_TRUE(KsxAppsGrid::isFirstPushNotificationRegistrationResponse());
    EXPECT_FALSE(KsxAppsGrid::isFirstPushNotificationRegistrationResponse());
    // A later launch reads the answer back from the file.
    ASSERT_TRUE(platform::UserDefaults::standard().flush());
    // A fresh defaults object rereads the flushed file, as a new launch would, and the answer
    // stays false.
    platform::ScopedShared<platform::UserDefaults> relaunched;
    EXPECT_FALSE(KsxAppsGrid::isFirstPushNotificationRegistrationResponse());
}

TEST_F(KsxPushTest, UsageTimeCountsOnlyForegroundPeriods)
{
    // The 30 s before updateUsageTime(true) and the 20 s after resetUsageTimeStartTime count,
    // giving 50; the 3600 s between them are left out.
    env.clock.advance(30);
    grid->updateUsageTime(true);
    env.clock.advance(3600);
    grid->resetUsageTimeStartTime();
    env.clock.advance(20);
    EXPECT_EQ(grid->usageTime().getUserUsageTimeForUrl(), 50);
}

// Sets the process's time zone for the scope.
class LocalZone
{
  public:
    // Records whether TZ was set at all, so the destructor can tell an unset variable from an
    // empty one.
    explicit LocalZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again; without it the old zone would stay in use.
        tzset();
    }
    ~LocalZone()
    {
        // Restores the previous value, or removes TZ if there was none, and rereads it.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

  private:
    QByteArray m_old;
    bool m_had;
};

// The zone parameters give the standard offset, whatever the season: one hour east of GMT is
// 3600 s (3,600,000 ms) in summer and in winter; a zone west of GMT is negative.
TEST_F(KsxPushTest, TimeZoneParametersGiveTheStandardOffset)
{
    struct Row
    {
        const char* zone;
        const char* escapedZone;
        int seconds;
    };
    // Standard offsets: Berlin 3600 s, New York -18000 s, five hours west, and UTC 0. The escaped
    // id replaces the slash with %2F, as the query parameters need.
    for (const Row& row : {Row{"Europe/Berlin", "Europe%2FBerlin", 3600},
                           Row{"America/New_York", "America%2FNew_York", -18000}, Row{"UTC", "UTC", 0}}) {
        SCOPED_TRACE(row.zone);
        LocalZone zone(row.zone);
        // GTEST_SKIP returns from the whole test, so a machine lacking any zone skips the rows
        // after it as well.
        if (QTimeZone::systemTimeZoneId() != row.zone)
            GTEST_SKIP() << "the time-zone database has no " << row.zone;
        const QVariantMap video = KsxAppsGridAddresses::genericVideoParameters();
        EXPECT_EQ(video.value("tz").toString(), row.zone);
        EXPECT_EQ(video.value("tzo").toString(), QString::number(row.seconds));
        EXPECT_EQ(video.value("languageCode").toString(), KsxLocalizationLib::getUserLanguageSetting());
        // The video parameters hold only tz, tzo and languageCode.
        EXPECT_EQ(video.size(), 3);
        EXPECT_EQ(grid->genericPushParameters().value("tzo"), video.value("tzo"));
        // The offset here is in milliseconds: -18000 s becomes timeZoneOffset=-18000000.
        EXPECT_EQ(KsxAppsGridAddresses::getTimeZoneInfoParams(),
                  QStringLiteral("timeZoneId=%1&timeZoneOffset=%2")
                      .arg(row.escapedZone)
                      .arg(qint64(row.seconds) * 1000));
    }
}

TEST_F(KsxPushTest, ShareVideoAddressFillsTheFormatAndGoesThroughTheFallback)
{
    // UTC makes tzo predictably "0" whatever zone the machine has.
    LocalZone zone("UTC");
    KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
    // The three %@ placeholders are filled in order with the app name, the video address and the
    // device id, and the standard time-zone and language parameters are added to the query.
    const QString format = QStringLiteral("http://%1/share?app=%@&video=%@&did=%@").arg(server.primary);
    const QString did = KsxUIDeviceHardware::uniqueIdentifier();
    const QString address =
        KsxAppsGridAddresses::getShareVideoUrl(format, "news desk", "http://v.example/a?b=1&c=%@");
    const QUrl url(address);
    EXPECT_EQ(url.authority(), server.primary);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("app", QUrl::FullyDecoded), "news desk");
    // A placeholder inside a value is the value's own text, never filled.
    EXPECT_EQ(query.queryItemValue("video", QUrl::FullyDecoded), "http://v.example/a?b=1&c=%@");
    EXPECT_EQ(query.queryItemValue("did"), did);
    EXPECT_EQ(query.queryItemValue("tz"), "UTC");
    EXPECT_EQ(query.queryItemValue("tzo"), "0");
    EXPECT_TRUE(query.hasQueryItem("languageCode"));

    // With the fallback switched on the same format comes out on the fallback host; it is switched
    // off again so later tests start on the primary.
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    EXPECT_EQ(QUrl(KsxAppsGridAddresses::getShareVideoUrl(format, "a", "b")).authority(), server.fallback);
    KsxHttpProxyHelper::setProxyFallbackActive(false);
}

TEST_F(KsxPushTest, QueryStringWithoutADictionaryIsTheStandardParameters)
{
    // With no dictionary the result is the standard URL parameters, escaped and joined.
    EXPECT_EQ(KsxAppsGridAddresses::createQueryStringFromDict(std::nullopt),
              KsxURLUtils::createQueryStringFromDict(KsxAppsGridAddresses::genericUrlParameters()));
    EXPECT_EQ(KsxAppsGridAddresses::createQueryStringFromDict(QVariantMap{{"appname", "a b"}, {"v", 2}}),
              "appname=a%20b&v=2");
    // An empty dictionary gives an empty string, not the standard parameters.
    EXPECT_EQ(KsxAppsGridAddresses::createQueryStringFromDict(QVariantMap{}), "");
    const QUrlQuery standard(KsxAppsGridAddresses::createQueryStringFromDict(std::nullopt));
    for (const char* key : {"v", "model", "did", "os", "lc"})
        EXPECT_TRUE(standard.hasQueryItem(key)) << key;
}

} // namespace
