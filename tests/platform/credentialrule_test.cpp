// What a redirect does with what a request carries for its own host: within the origin (scheme,
// host and port) everything goes on; to another origin the headers that say who asks stay behind
// (marked ones always, and any not known to be harmless), and a body with a password or a token,
// or one nobody said is harmless, is not sent at all.

#include "platform/services/credentialrule.h"

#include <gtest/gtest.h>

using platform::CredentialRule;
using Body = CredentialRule::Body;

namespace {

const QUrl kFrom("http://127.0.0.1:18080/accounts/login");

// The headers the program's senders set, and two nobody marked.
const QList<QByteArray> kHeaders = {
    "Authorization", "X-Developer-Key", "Slug",       "Cookie", "X-Session-Id", "Accept",
    "Content-Type",  "Accept-Encoding", "User-Agent", "Range"};
const QList<QByteArray> kMarked = {"Authorization", "X-Developer-Key", "Slug"};
const QList<QByteArray> kKept = {"Accept", "Content-Type", "Accept-Encoding", "User-Agent", "Range"};

const int kStatuses[] = {301, 302, 303, 307, 308};

std::string describe(const QUrl& to, int status, const QByteArray& verb)
{
    return verb.toStdString() + " " + std::to_string(status) + " to " + to.toString().toStdString();
}

QList<QByteArray> without(QList<QByteArray> names, const QList<QByteArray>& kept)
{
    names.removeIf([&](const QByteArray& n) { return kept.contains(n); });
    return names;
}

} // namespace

TEST(CredentialRule, WithinItsOriginARedirectTakesEverythingAlong)
{
    const QUrl sameOrigin[] = {
        QUrl("http://127.0.0.1:18080/accounts/elsewhere"), QUrl("HTTP://127.0.0.1:18080/other?x=1"),
        QUrl("http://LOCALHOST:80/a").resolved(QUrl("/b")), // compared below with its own origin
    };
    for (const QUrl& to : {sameOrigin[0], sameOrigin[1]}) {
        for (const int status : kStatuses) {
            for (const QByteArray verb : {"POST", "PUT"}) {
                SCOPED_TRACE(describe(to, status, verb));
                const auto hop =
                    CredentialRule::forRedirect(kFrom, to, status, verb, kHeaders, kMarked, Body::Secret);
                EXPECT_FALSE(hop.refusal.has_value());
                EXPECT_TRUE(hop.dropped.isEmpty());
            }
        }
    }
    // The default port written out or left out, the host in either case: one origin.
    EXPECT_TRUE(CredentialRule::sameOrigin(QUrl("http://localhost/a"), QUrl("http://LOCALHOST:80/b")));
    EXPECT_TRUE(CredentialRule::sameOrigin(QUrl("https://localhost:443/a"), QUrl("https://localhost/b")));
    EXPECT_TRUE(CredentialRule::sameOrigin(QUrl("http://localhost/a"), sameOrigin[2]));
}

TEST(CredentialRule, ToAnotherOriginEveryHeaderThatSaysWhoAsksStaysBehind)
{
    const QUrl otherOrigins[] = {
        QUrl("http://localhost:18080/accounts/login"),  // another host, same port
        QUrl("http://127.0.0.1:18081/accounts/login"),  // another port
        QUrl("https://127.0.0.1:18080/accounts/login"), // another scheme
        QUrl("http://127.0.0.1/accounts/login"),        // the default port is another port
    };
    for (const QUrl& to : otherOrigins) {
        for (const int status : kStatuses) {
            SCOPED_TRACE(describe(to, status, "POST"));
            const auto hop =
                CredentialRule::forRedirect(kFrom, to, status, "POST", kHeaders, kMarked, Body::Plain);
            EXPECT_FALSE(hop.refusal.has_value());
            EXPECT_EQ(hop.dropped, without(kHeaders, kKept));
        }
    }
    // A header marked as a credential stays behind whatever its name; names match in any case.
    const auto hop = CredentialRule::forRedirect(kFrom, otherOrigins[0], 302, "GET", {"user-agent", "accept"},
                                                 {"User-Agent"}, Body::None);
    EXPECT_EQ(hop.dropped, QList<QByteArray>{"user-agent"});
}

// The body goes on with 307 and 308, and with 301 and 302 after anything but a POST; 303 always
// goes on as a GET without it.
TEST(CredentialRule, ABodyWithAPasswordOrATokenIsNeverSentToAnotherOrigin)
{
    const QUrl elsewhere("http://127.0.0.1:18081/accounts/login");
    const QUrl here("http://127.0.0.1:18080/moved");
    struct Row
    {
        int status;
        const char* verb;
        Body body;
        QUrl to;
        bool refused;
    };
    const Row rows[] = {
        {307, "POST", Body::Secret, elsewhere, true},  {308, "POST", Body::Secret, elsewhere, true},
        {307, "PUT", Body::Secret, elsewhere, true},   {301, "PUT", Body::Secret, elsewhere, true},
        {302, "PUT", Body::Secret, elsewhere, true},   {301, "POST", Body::Secret, elsewhere, false},
        {302, "POST", Body::Secret, elsewhere, false}, {303, "POST", Body::Secret, elsewhere, false},
        {303, "PUT", Body::Secret, elsewhere, false},  {307, "POST", Body::Plain, elsewhere, false},
        {308, "PUT", Body::Plain, elsewhere, false},   {307, "GET", Body::None, elsewhere, false},
        {307, "POST", Body::Secret, here, false},      {308, "PUT", Body::Secret, here, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describe(row.to, row.status, row.verb) + " body " + std::to_string(int(row.body)));
        const auto hop =
            CredentialRule::forRedirect(kFrom, row.to, row.status, row.verb, kHeaders, kMarked, row.body);
        ASSERT_EQ(hop.refusal.has_value(), row.refused);
        if (hop.refusal) {
            // Words the person can act on: where it was going, and what it would have given away.
            EXPECT_TRUE(hop.refusal->contains("another host")) << hop.refusal->toStdString();
            EXPECT_TRUE(hop.refusal->contains("http://127.0.0.1:18081")) << hop.refusal->toStdString();
            EXPECT_TRUE(hop.refusal->contains("password or token")) << hop.refusal->toStdString();
        }
    }
}

TEST(CredentialRule, ARequestSaysWhatItCarriesAndLosesWhatStaysBehind)
{
    QNetworkRequest request(kFrom);
    CredentialRule::setCredentialHeader(request, "Authorization", "Bearer T");
    CredentialRule::setCredentialHeader(request, "Authorization", "Bearer U"); // marked once
    CredentialRule::setCredentialHeader(request, "Slug", "AR_Video.mp4");
    request.setRawHeader("X-Developer-Key", "K"); // set without its mark
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Range", "bytes=10-");
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer U");
    EXPECT_EQ(CredentialRule::credentialHeadersOf(request), (QList<QByteArray>{"Authorization", "Slug"}));

    // A body nobody said anything about is taken for a secret one.
    EXPECT_EQ(CredentialRule::bodyOf(request, false), Body::None);
    EXPECT_EQ(CredentialRule::bodyOf(request, true), Body::Secret);
    CredentialRule::markBody(request, Body::Plain);
    EXPECT_EQ(CredentialRule::bodyOf(request, true), Body::Plain);

    QNetworkRequest same = request;
    EXPECT_FALSE(CredentialRule::applyToRedirect(same, QUrl("http://127.0.0.1:18080/x"), 307, "POST", true));
    EXPECT_EQ(same.rawHeaderList(), request.rawHeaderList());

    QNetworkRequest next = request;
    EXPECT_FALSE(CredentialRule::applyToRedirect(next, QUrl("http://127.0.0.1:18081/x"), 307, "POST", true));
    EXPECT_EQ(next.rawHeaderList(), (QList<QByteArray>{"Content-Type", "Range"}));
    EXPECT_FALSE(next.hasRawHeader("Authorization"));
    EXPECT_EQ(next.header(QNetworkRequest::ContentTypeHeader).toString(),
              "application/x-www-form-urlencoded");

    QNetworkRequest secret = request;
    CredentialRule::markBody(secret, Body::Secret);
    const auto refused =
        CredentialRule::applyToRedirect(secret, QUrl("http://127.0.0.1:18081/x"), 308, "POST", true);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(secret.hasRawHeader("Authorization")) << "a refused request is not changed";
}
