// Redirects followed hop by hop: every hop's answer is held to the same read-ahead and cap as a
// first answer (an endless one after any number of hops takes a bounded amount from the server
// and of memory), a good answer after redirects arrives whole, and the redirects that are not
// followed end the reply with their reason.

#include "ksx/ksxtestsupport.h"
#include "platform/services/boundedreply.h"
#include "platform/services/redirectfollowingreply.h"
#include "support/peakmemory.h"
#include "support/virtualtime.h"

#include <QJsonObject>
#include <QNetworkReply>

using platform::BoundedReply;
using platform::RedirectFollowingReply;

namespace {

// One mebibyte, the unit for caps and memory limits below.
constexpr qint64 kMB = 1024 * 1024;

// Runs on virtual time against a local test server with a primary and a fallback authority;
// per-path rules tell it to redirect, stream endlessly or answer with a body.
class RedirectFollowingReplyTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(server.isRunning());
    }

    // Sends `path` on to `target` with `status`.
    void redirect(const QString& authority, const QString& path, const QString& target,
                  int status = 302) const
    {
        // The target and status go to the server as strings; status defaults to 302.
        server.rule(authority, path, {{"redirect", target}, {"status", QString::number(status)}});
    }
    [[nodiscard]] qint64 endlessBytes() const
    {
        // Sums what both authorities have streamed from endless answers, since a chain may end at
        // either.
        return server.control(server.primary, "/__ctl/endless-bytes").toLongLong() +
               server.control(server.fallback, "/__ctl/endless-bytes").toLongLong();
    }
    QNetworkReply* get(const QString& path, qint64 cap = 4 * kMB)
    {
        // Every request is prepared for BoundedReply before send, and the reply gets its cap
        // through collect; the default cap is 4 MB.
        QNetworkRequest request(QUrl(server.url(server.primary, path)));
        BoundedReply::prepare(request);
        QNetworkReply* reply = RedirectFollowingReply::send(request, "GET");
        BoundedReply::collect(reply, cap);
        return reply;
    }
    void reset() const
    {
        // Both authorities are reset before each row, since hit counts and request logs are
        // checked per row.
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
    }

    ksxtest::MakerApi server;
};

} // namespace

TEST_F(RedirectFollowingReplyTest, AnEndlessAnswerAfterAnyNumberOfHopsStaysBounded)
{
    struct Row
    {
        const char* name;
        std::function<void()> script;
    };
    // Each script sets up a chain that ends at the fallback's endless answer, differing in
    // statuses, relative or absolute targets, and whether the redirect's own body is endless.
    const QString endlessAtFallback = server.url(server.fallback, "/endless");
    const std::vector<Row> rows = {
        {"one 302",
         [&] {
             server.rule(server.fallback, "/endless", {{"endless", "1"}});
             redirect(server.primary, "/moved", endlessAtFallback);
         }},
        {"301, 307 and 308, relative and absolute, until close",
         [&] {
             server.rule(server.fallback, "/endless", {{"endless", "close"}});
             redirect(server.primary, "/moved", "/second", 301);
             redirect(server.primary, "/second", server.url(server.primary, "/third"), 307);
             redirect(server.primary, "/third", endlessAtFallback, 308);
         }},
        {"a 302 whose own body is endless, to an endless answer",
         [&] {
             server.rule(server.fallback, "/endless", {{"endless", "1"}});
             server.rule(server.primary, "/moved", {{"redirect", endlessAtFallback}, {"endless", "1"}});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        row.script();
        // Peak memory is reset first so only growth during this reply counts.
        ASSERT_TRUE(peakmemory::reset());
        const qint64 before = peakmemory::peak();
        QNetworkReply* reply = get("/moved");
        // Endless bytes leaving the server mean the reply has reached the last hop.
        ASSERT_TRUE(ksxtest::waitUntil([this] { return endlessBytes() > 0; }));
        // The program is busy elsewhere while the answer streams in: what is not held back piles up.
        const qint64 sent =
            peakmemory::holdMainThreadWhileSending([this] { return endlessBytes(); }, 512 * kMB);
        ASSERT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }, 20000));
        const qint64 grown = peakmemory::peak() - before;
        // Under 64 MB sent means reading stayed held back while the thread was blocked; growth
        // must stay under the bound allowedGrowth derives from 40 MB and the bytes sent.
        EXPECT_LT(sent, 64 * kMB);
        EXPECT_LT(grown, peakmemory::allowedGrowth(40 * kMB, sent)) << "grew by " << grown / kMB << " MB";
        // The reply must end by hitting the cap, and the endless endpoint is fetched once, so no
        // hop is retried.
        EXPECT_TRUE(BoundedReply::of(reply)->tooLarge());
        EXPECT_EQ(server.hits(server.fallback, "/endless"), 1);
        delete reply;
    }
}

TEST_F(RedirectFollowingReplyTest, AGoodAnswerAfterRedirectsArrivesWhole)
{
    // /moved reaches ping with one relative 301; /elsewhere takes a 308 to the fallback and then a
    // 303, crossing authorities.
    redirect(server.primary, "/moved", "/rest/Chumline/v1/ping", 301);
    redirect(server.primary, "/elsewhere", server.url(server.fallback, "/moved"), 308);
    redirect(server.fallback, "/moved", server.url(server.fallback, "/rest/Chumline/v1/ping"), 303);
    for (const char* path : {"/moved", "/elsewhere"}) {
        SCOPED_TRACE(path);
        QNetworkReply* reply = get(path);
        ASSERT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(BoundedReply::of(reply)->body(), "pong");
        // The reply's url reports the last hop, not the address first asked for.
        EXPECT_TRUE(reply->url().path().endsWith("/ping"));
        delete reply;
    }
}

TEST_F(RedirectFollowingReplyTest, APostGoesOnAsAGetAfter301To303AndAsItselfAfter307And308)
{
    // After 301, 302 and 303 the follow-up is a GET with no body or content type; after 307 and
    // 308 method, body and content type go on unchanged.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        reset();
        redirect(server.primary, "/form", "/rest/Chumline/v1/ping", status);
        QNetworkRequest request(QUrl(server.url(server.primary, "/form")));
        BoundedReply::prepare(request);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = RedirectFollowingReply::send(request, "POST", QByteArray("a=1"));
        BoundedReply::collect(reply, 4 * kMB);
        ASSERT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(BoundedReply::of(reply)->body(), "pong");
        const QJsonArray requests = server.requests(server.primary);
        // Exactly two requests reach the primary: the POST and its single follow-up.
        ASSERT_EQ(requests.size(), 2);
        const QJsonObject last = requests[1].toObject();
        const bool kept = status == 307 || status == 308;
        EXPECT_EQ(last["method"].toString(), kept ? "POST" : "GET");
        EXPECT_EQ(last["body"].toString(), kept ? "a=1" : "");
        EXPECT_EQ(last["contentType"].toString(), kept ? "application/x-www-form-urlencoded" : "");
        delete reply;
    }
}

TEST_F(RedirectFollowingReplyTest, RedirectsNotFollowedEndTheReplyWithTheirReason)
{
    struct Row
    {
        const char* name;
        std::function<void()> script;
        QNetworkReply::NetworkError error;
        const char* reason;
    };
    // chain(n) makes /moved lead through /hop1 up to /hopn, with a body only at /hopn, so n equal
    // to kMaxRedirects is followed and one more is refused.
    const auto chain = [this](int hops) {
        for (int i = 0; i < hops; ++i)
            redirect(server.primary, i == 0 ? "/moved" : QStringLiteral("/hop%1").arg(i),
                     QStringLiteral("/hop%1").arg(i + 1));
        server.rule(server.primary, QStringLiteral("/hop%1").arg(hops), {{"body", "arrived"}});
    };
    const std::vector<Row> rows = {
        {"a loop",
         [&] {
             redirect(server.primary, "/moved", "/back");
             redirect(server.primary, "/back", "/moved");
         },
         QNetworkReply::TooManyRedirectsError, "more than 10 times"},
        {"one hop too many", [&] { chain(RedirectFollowingReply::kMaxRedirects + 1); },
         QNetworkReply::TooManyRedirectsError, "more than 10 times"},
        {"to a file", [&] { redirect(server.primary, "/moved", "file:///etc/passwd"); },
         QNetworkReply::ProtocolUnknownError, "\"file:\" address"},
        {"to another scheme", [&] { redirect(server.primary, "/moved", "ftp://127.0.0.1/x", 307); },
         QNetworkReply::ProtocolUnknownError, "\"ftp:\" address"},
        {"as many hops as allowed", [&] { chain(RedirectFollowingReply::kMaxRedirects); },
         QNetworkReply::NoError, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        row.script();
        QNetworkReply* reply = get("/moved");
        ASSERT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), row.error);
        EXPECT_TRUE(reply->errorString().contains(row.reason)) << reply->errorString().toStdString();
        // Any refused redirect leaves the body empty, so a redirect's own body never reaches the
        // caller.
        EXPECT_EQ(BoundedReply::of(reply)->body(), row.error == QNetworkReply::NoError ? "arrived" : "");
        delete reply;
    }
}

TEST_F(RedirectFollowingReplyTest, TheRulesForWhereARedirectMayGo)
{
    const QUrl http("http://example.org/a");
    const QUrl https("https://example.org/a");
    struct Row
    {
        QUrl from;
        QUrl to;
        int redirectsSoFar;
        bool bodyCanBeResent;
        std::optional<QNetworkReply::NetworkError> refused;
    };
    // refusalOf is checked with no network: http to https passes, https to http is insecure, a
    // non-http scheme or empty host is refused, nine redirects so far pass but ten do not, and a
    // body that cannot be resent stops the redirect.
    const std::vector<Row> rows = {
        {http, https, 0, true, std::nullopt}, // a host that moved to https
        {https, https, 9, true, std::nullopt},
        {https, http, 0, true, QNetworkReply::InsecureRedirectError},
        {http, QUrl("data:text/plain,x"), 0, true, QNetworkReply::ProtocolUnknownError},
        {http, QUrl("http:///nohost"), 0, true, QNetworkReply::ProtocolFailure},
        {http, https, 10, true, QNetworkReply::TooManyRedirectsError},
        {http, https, 0, false, QNetworkReply::ContentReSendError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to.toString().toStdString() + " after " + std::to_string(row.redirectsSoFar));
        const auto refusal =
            RedirectFollowingReply::refusalOf(row.from, row.to, row.redirectsSoFar, row.bodyCanBeResent);
        // Both sides must agree on whether there is a refusal before its code is compared, and
        // each refusal carries a reason.
        ASSERT_EQ(refusal.has_value(), row.refused.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->code, *row.refused);
            EXPECT_FALSE(refusal->reason.isEmpty());
        }
    }
}
