// How the desktop social client reads what the service answered: values of every shape, the
// service's two error shapes, HTTP failures and connections that never got an answer.

#include "platform/social/socialanswer.h"

#include <gtest/gtest.h>

namespace {

using platform::SocialAnswer;
using platform::SocialClient;

// One reply to read: the network error, the HTTP status and the body as they arrived, and, for a
// failure, the code and domain the reading must give.
struct Case
{
    const char* what;
    QNetworkReply::NetworkError network;
    int status;
    QByteArray body;
    bool ok;
    int code;
    QString domain;
};

TEST(SocialAnswer, ReadsValuesAndErrors)
{
    // Failures the service itself reported, or whose body could not be read, carry this domain;
    // failures of the connection carry the network domain.
    const QString service = SocialClient::kErrorDomain;
    const QString net = SocialClient::kNetworkErrorDomain;
    // Errors reported for an HTTP status (400, 500) still yield the service's code or the status
    // itself. Transport errors such as a reset or a timeout yield a network code even when a
    // readable value arrived. An unreadable body on a clean 200 gives 10000.
    const Case cases[] = {
        {"a dictionary", QNetworkReply::NoError, 200, R"({"id":"123"})", true, 0, {}},
        {"a bare zero (not a fan)", QNetworkReply::NoError, 200, "0", true, 0, {}},
        {"a bare string", QNetworkReply::NoError, 200, R"("1")", true, 0, {}},
        {"a REST error", QNetworkReply::NoError, 200, R"({"error_code":102,"error_msg":"Session expired"})",
         false, 102, service},
        {"a graph error with its status", QNetworkReply::ContentAccessDenied, 400,
         R"({"error":{"code":190,"message":"Bad token","type":"OAuthException"}})", false, 190, service},
        {"a server error without a body", QNetworkReply::InternalServerError, 500, "", false, 500, service},
        {"a truncated answer", QNetworkReply::NoError, 200, R"({"id":"12)", false, 10000, service},
        {"an empty answer", QNetworkReply::NoError, 200, "", false, 10000, service},
        {"two values run together", QNetworkReply::NoError, 200, "1],[2", false, 10000, service},
        {"no server", QNetworkReply::ConnectionRefusedError, 0, "", false, SocialClient::kNotConnected, net},
        {"no such host", QNetworkReply::HostNotFoundError, 0, "", false, SocialClient::kNotConnected, net},
        {"a stalled transfer", QNetworkReply::OperationCanceledError, 0, "", false, -1001, net},
        {"a dropped connection", QNetworkReply::RemoteHostClosedError, 0, "", false, -1005, net},
        // What arrived before the answer broke off reads as a value; the answer is still a failure.
        {"a value cut by a reset", QNetworkReply::RemoteHostClosedError, 200, "1", false, -1005, net},
        {"a value past its deadline", QNetworkReply::TimeoutError, 200, "0", false, -1001, net},
        {"an error status cut short", QNetworkReply::RemoteHostClosedError, 500, R"({"error_code":1)", false,
         -1005, net},
        {"a redirect refused", QNetworkReply::ProtocolUnknownError, 302, "moved", false, -1, net},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SocialAnswer a = SocialAnswer::read(c.network, QStringLiteral("text"), c.status, c.body);
        EXPECT_EQ(a.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(a.error.code, c.code);
            EXPECT_EQ(a.error.domain, c.domain);
            // Every failure carries some message, including the rows whose body is empty.
            EXPECT_FALSE(a.error.localizedDescription.isEmpty());
        }
    }
}

TEST(SocialAnswer, KeepsTheAnswersShape)
{
    // An object keeps its members, and a large number stays whole: 5000000 comes back as a long
    // long.
    EXPECT_EQ(SocialAnswer::read(QNetworkReply::NoError, {}, 200, R"({"size":5000000})")
                  .value.toMap()
                  .value("size")
                  .toLongLong(),
              5000000);
    // A bare 0 comes back as a value whose text is "0".
    EXPECT_EQ(SocialAnswer::read(QNetworkReply::NoError, {}, 200, "0").value.toString(), QStringLiteral("0"));
    // A REST error's error_msg becomes the description as it stands.
    EXPECT_EQ(SocialAnswer::read(QNetworkReply::NoError, {}, 200, R"({"error_code":4,"error_msg":"x"})")
                  .error.localizedDescription,
              QStringLiteral("x"));
}

} // namespace
