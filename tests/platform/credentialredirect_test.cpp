// Real requests through the redirecting reply, sent on by the stand-in to its other address (or
// its own): what the other host is given of a request's credentials. Each credential header stays
// behind on a hop to another host and goes along within the host; a body with a password or a
// token is not sent to another host at all, and the reply says why.

#include "ksx/ksxtestsupport.h"
#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"
#include "platform/services/redirectfollowingreply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using platform::BoundedReply;
using platform::CredentialRule;
using platform::RedirectFollowingReply;

namespace {

// Every header the senders set that says who asks, as the senders set them, and one nobody marked.
const char* const kCredentialHeaders[] = {"Authorization", "X-Developer-Key", "Slug", "Cookie",
                                          "X-Session-Id"};

class CredentialRedirectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(api.isRunning());
        for (const QString& host : {api.primary, api.fallback})
            api.rule(host, "/landing", {{"status", "200"}, {"body", "landed"}});
    }

    // The request the program's senders would make: marked credentials, and a Cookie and a
    // session header set by hand without a mark.
    QNetworkRequest request(const QString& path) const
    {
        QNetworkRequest r(QUrl(api.url(api.primary, path)));
        BoundedReply::prepare(r);
        CredentialRule::setCredentialHeader(r, "Authorization", "Bearer sign-in-token");
        CredentialRule::setCredentialHeader(r, "X-Developer-Key", "the-programs-key");
        CredentialRule::setCredentialHeader(r, "Slug", "AR_Video.mp4");
        r.setRawHeader("Cookie", "session=abc");
        r.setRawHeader("X-Session-Id", "abc");
        r.setRawHeader("Accept", "application/json");
        r.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
        return r;
    }
    QNetworkReply* finished(QNetworkReply* reply)
    {
        BoundedReply::collect(reply, 1 << 20);
        EXPECT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }));
        return reply;
    }
    // What arrived at `authority` for /landing, after a forget.
    QJsonArray landed(const QString& authority) const { return api.arrived(authority, "/landing"); }
    void forget() const
    {
        api.control(api.primary, "/__ctl/arrived?forget=1");
        api.control(api.fallback, "/__ctl/arrived?forget=1");
    }
    static QString header(const QJsonObject& arrival, const char* name)
    {
        const QJsonObject headers = arrival.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return it.value().toString();
        }
        return {};
    }

    ksxtest::MakerApi api;
};

} // namespace

TEST_F(CredentialRedirectTest, EachCredentialHeaderStaysWithItsHostAndGoesAlongWithinIt)
{
    // The same server under another name is another host too: the origin is what counts.
    const QString otherName = "localhost:" + api.primary.section(':', 1);
    struct Target
    {
        const char* name;
        QString location;
        QString arrivesAt;
        bool elsewhere;
    };
    const Target targets[] = {
        {"to the other port", api.url(api.fallback, "/landing"), api.fallback, true},
        {"to another name of the same address", api.url(otherName, "/landing"), api.primary, true},
        {"within the host", "/landing", api.primary, false},
    };
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::to_string(status) + " " + target.name);
            forget();
            api.rule(api.primary, "/moved",
                     {{"redirect", target.location}, {"status", QString::number(status)}});
            QNetworkRequest r = request("/moved");
            CredentialRule::markBody(r, CredentialRule::Body::Plain);
            QNetworkReply* reply = finished(RedirectFollowingReply::send(r, "POST", QByteArray("a=1")));
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
            EXPECT_EQ(BoundedReply::of(reply)->body(), "landed");
            delete reply;

            const QJsonArray arrivals = landed(target.arrivesAt);
            ASSERT_EQ(arrivals.size(), 1);
            const QJsonObject arrival = arrivals[0].toObject();
            for (const char* name : kCredentialHeaders)
                EXPECT_EQ(header(arrival, name).isEmpty(), target.elsewhere) << name;
            if (!target.elsewhere) {
                EXPECT_EQ(header(arrival, "Authorization"), "Bearer sign-in-token");
                EXPECT_EQ(header(arrival, "X-Developer-Key"), "the-programs-key");
            }
            // What says how to answer goes along anywhere, and a plain body where the status sends it.
            EXPECT_EQ(header(arrival, "Accept"), "application/json");
            const bool bodyGoesOn = status == 307 || status == 308;
            EXPECT_EQ(arrival.value("method").toString(), bodyGoesOn ? "POST" : "GET");
            EXPECT_EQ(arrival.value("body").toString(), bodyGoesOn ? "a=1" : "");
        }
    }
}

TEST_F(CredentialRedirectTest, ABodyWithAPasswordOrATokenIsNotSentToAnotherHost)
{
    struct Row
    {
        const char* name;
        int status;
        bool elsewhere;
        std::optional<CredentialRule::Body> mark; // nullopt: nobody said
        bool refused;
    };
    const Row rows[] = {
        {"307 of a sign-in form to the other address", 307, true, CredentialRule::Body::Secret, true},
        {"308 of a sign-in form to the other address", 308, true, CredentialRule::Body::Secret, true},
        {"307 of a body nobody marked", 307, true, std::nullopt, true},
        {"303: the form stays behind, a GET goes on", 303, true, CredentialRule::Body::Secret, false},
        {"302 after a POST: a GET without the form", 302, true, CredentialRule::Body::Secret, false},
        {"307 within the host", 307, false, CredentialRule::Body::Secret, false},
    };
    const QByteArray form = "user=bob&password=hunter2&key=the-programs-key";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forget();
        const QString target = row.elsewhere ? api.url(api.fallback, "/landing") : QStringLiteral("/landing");
        api.rule(api.primary, "/accounts/moved",
                 {{"redirect", target}, {"status", QString::number(row.status)}});
        QNetworkRequest r = request("/accounts/moved");
        if (row.mark)
            CredentialRule::markBody(r, *row.mark);
        QNetworkReply* reply = finished(RedirectFollowingReply::send(r, "POST", form));
        const QJsonArray arrivals = landed(row.elsewhere ? api.fallback : api.primary);
        if (row.refused) {
            EXPECT_EQ(reply->error(), QNetworkReply::InsecureRedirectError);
            const QString why = reply->errorString();
            EXPECT_TRUE(why.contains("another host (" + api.url(api.fallback, "") + ")") &&
                        why.contains("password or token"))
                << why.toStdString();
            EXPECT_TRUE(arrivals.isEmpty()) << "the other host was not even asked";
        } else {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
            ASSERT_EQ(arrivals.size(), 1);
            const QString body = arrivals[0].toObject().value("body").toString();
            EXPECT_EQ(body.contains("hunter2"), !row.elsewhere) << body.toStdString();
        }
        EXPECT_EQ(api.arrived(api.primary, "/accounts/moved").size(), 1);
        delete reply;
    }
}
