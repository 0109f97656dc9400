// The stage's login object and the social client it hands its token to: the stored token makes
// a valid session at launch, a login the client reports is stored and handed on, a refused one
// is handed on as a failure.

#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/userdefaults.h"
#include "platform/social/fake/fakesocialclient.h"
#include "stage/socialloginsession.h"
#include "support/virtualtime.h"

using platform::FakeSocialClient;

class SocialLoginSessionTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        scope.emplace(client);
    }
    void TearDown() override
    {
        scope.reset();
        VirtualTimeTest::TearDown();
    }

    FakeSocialClient client;
    std::optional<platform::ScopedShared<platform::SocialClient>> scope;
};

TEST_F(SocialLoginSessionTest, TheStoredTokenIsTheClientsSessionUntilItExpires)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(SocialLoginSession::kAccessTokenKey, "TOKEN");
    const QDateTime inAnHour =
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(now()) + 3600);
    defaults.setString(SocialLoginSession::kExpirationDateKey, SocialLoginSession::formatDate(inAnHour));
    SocialLoginSession login;
    EXPECT_EQ(client.sessionDelegate(), &login);
    EXPECT_EQ(client.accessToken(), "TOKEN");
    EXPECT_FALSE(client.appId().isEmpty());
    EXPECT_TRUE(client.isSessionValid());
    advance(3601, 10);
    EXPECT_FALSE(client.isSessionValid());
}

TEST_F(SocialLoginSessionTest, ALoginTheClientReportsIsStoredAndHandedOn)
{
    int logins = 0;
    int failures = 0;
    platform::SocialError failure;
    {
        SocialLoginSession login;
        login.setAfterLogin([&] { ++logins; });
        login.setAfterFailure([&](const platform::SocialError& why) {
            ++failures;
            failure = why;
        });
        client.setLogin(FakeSocialClient::Login::Grant, "NEW");
        client.authorize({"publish_stream"});
        advance(0.1);
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(login.accessToken(), "NEW");
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(SocialLoginSession::kAccessTokenKey),
                  "NEW");
        EXPECT_FALSE(platform::UserDefaults::standard()
                         .stringForKey(SocialLoginSession::kExpirationDateKey)
                         .isEmpty());

        client.setLogin(FakeSocialClient::Login::Refuse);
        client.authorize({"publish_stream"});
        advance(0.1);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(logins, 1);
        // Why, for the share screen to tell.
        EXPECT_EQ(failure.code, platform::SocialClient::kLoginRefused);
    }
    // Gone, it hears nothing more.
    EXPECT_EQ(client.sessionDelegate(), nullptr);
    client.setLogin(FakeSocialClient::Login::Grant);
    client.authorize({"publish_stream"});
    advance(0.1);
    EXPECT_EQ(logins, 1);
}
