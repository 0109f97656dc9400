#include "ksxtestsupport.h"

#include "ksx/ksxnetworkactivityindicator.h"
#include "platform/services/httptransfer.h"
#include "support/closedreadwarnings.h"
#include "support/peakmemory.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <vector>

namespace {

using ksxtest::waitUntil;

struct Answer
{
    int order = 0;
    int status = 0;
    bool success = false;
    QString body;
    QString error;
};

class KsxAsyncHttpRequestTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        KsxNetworkActivityIndicator::init();
    }
    void TearDown() override
    {
        // Nothing may be left behind for the next test.
        EXPECT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    }

    std::shared_ptr<KsxAsyncHttpRequest> request(const QString& url, std::vector<Answer>* answers)
    {
        auto r = KsxAsyncHttpRequest::create(url);
        r->setCallback([answers](KsxAsyncHttpRequest& done) {
            answers->push_back({static_cast<int>(answers->size()), done.httpStatus(), done.isHTTPSuccess(),
                                done.getDataAsString(), done.getErrorString()});
        });
        return r;
    }

    ksxtest::KsxEnvironment env{false};
    ksxtest::MakerApi server;
};

// Qt's warnings that a reply was failed a second time.
class TwiceFailedWarnings
{
  public:
    TwiceFailedWarnings() { s_previous = qInstallMessageHandler(&TwiceFailedWarnings::handle); }
    ~TwiceFailedWarnings() { qInstallMessageHandler(s_previous); }
    TwiceFailedWarnings(const TwiceFailedWarnings&) = delete;
    TwiceFailedWarnings& operator=(const TwiceFailedWarnings&) = delete;
    static inline QStringList seen;

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("must only be called once")))
            seen << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(KsxAsyncHttpRequestTest, IdenticalRequestsInFlightGoOutOnceAndAreBothAnswered)
{
    server.rule(server.primary, "/slow", {{"delay_ms", "300"}, {"body", "same"}});
    std::vector<Answer> first;
    std::vector<Answer> second;
    ASSERT_TRUE(request(server.url(server.primary, "/slow"), &first)->sendRequest());
    ASSERT_TRUE(request(server.url(server.primary, "/slow"), &second)->sendRequest());
    EXPECT_EQ(KsxNetworkActivityIndicator::count(), 2);
    ASSERT_TRUE(waitUntil([&] { return !first.empty() && !second.empty(); }));
    EXPECT_EQ(server.hits(server.primary, "/slow"), 1);
    EXPECT_EQ(first[0].body, "same");
    EXPECT_EQ(second[0].body, "same");
    EXPECT_EQ(second[0].status, 200);
    EXPECT_EQ(KsxNetworkActivityIndicator::count(), 0);
}

TEST_F(KsxAsyncHttpRequestTest, TheOwnersAnswerComesBeforeTheAttachedOnes)
{
    server.rule(server.primary, "/slow", {{"delay_ms", "200"}});
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        auto r = KsxAsyncHttpRequest::create(server.url(server.primary, "/slow"));
        r->setCallback([&order, i](KsxAsyncHttpRequest&) { order.push_back(i); });
        ASSERT_TRUE(r->sendRequest());
    }
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(KsxAsyncHttpRequestTest, RequestsThatDifferInMethodBodyOrTimeoutAllGoOut)
{
    server.rule(server.primary, "/echo", {{"delay_ms", "200"}});
    std::vector<Answer> answers;
    const QString url = server.url(server.primary, "/echo");
    auto plain = request(url, &answers);
    auto withBody = request(url, &answers);
    auto post = request(url, &answers);
    post->setHttpMethod("POST");
    auto slowTimeout = request(url, &answers);
    slowTimeout->setTimeoutInterval(30);
    ASSERT_TRUE(plain->sendRequest());
    ASSERT_TRUE(withBody->sendRequestWithBody("ia=x"));
    ASSERT_TRUE(post->sendRequest());
    ASSERT_TRUE(slowTimeout->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(server.hits(server.primary, "/echo"), 4);
}

TEST_F(KsxAsyncHttpRequestTest, TenDistinctRequestsRespectTheAdmissionLimit)
{
    server.rule(server.primary, "/q/*", {{"delay_ms", "300"}, {"body", "ok"}});
    std::vector<Answer> answers;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(request(server.url(server.primary, "/q/" + QString::number(i)), &answers)->sendRequest());
    // Admission counts every request in flight, itself included: nine start, the tenth waits.
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), 9);
    EXPECT_EQ(KsxAsyncHttpRequest::queuedCount(), 1);
    // An eleventh identical to the queued one is attached to it, not queued again.
    std::vector<Answer> attached;
    ASSERT_TRUE(request(server.url(server.primary, "/q/9"), &attached)->sendRequest());
    EXPECT_EQ(KsxAsyncHttpRequest::queuedCount(), 1);

    ASSERT_TRUE(waitUntil([&] { return answers.size() == 10 && attached.size() == 1; }));
    EXPECT_EQ(server.hits(server.primary, "/q/*"), 10);
    EXPECT_LE(server.control(server.primary, "/__ctl/concurrency").toInt(), 9);
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), 0);
    EXPECT_TRUE(attached[0].success);
}

TEST_F(KsxAsyncHttpRequestTest, FailuresAreAnsweredWithTheirStatusAndError)
{
    server.rule(server.primary, "/missing", {{"status", "404"}, {"body", "no such thing"}});
    server.rule(server.primary, "/cut", {{"body", QString(1000, 'x')}, {"cut_after", "100"}});
    std::vector<Answer> missing;
    std::vector<Answer> refused;
    std::vector<Answer> cut;
    ASSERT_TRUE(request(server.url(server.primary, "/missing"), &missing)->sendRequest());
    ASSERT_TRUE(
        request(QString("http://127.0.0.1:%1/x").arg(ksxtest::refusedPort()), &refused)->sendRequest());
    ASSERT_TRUE(request(server.url(server.primary, "/cut"), &cut)->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return !missing.empty() && !refused.empty() && !cut.empty(); }));

    EXPECT_EQ(missing[0].status, 404);
    EXPECT_FALSE(missing[0].success);
    EXPECT_EQ(missing[0].body, "no such thing");
    EXPECT_EQ(missing[0].error, "unknown http error");

    EXPECT_EQ(refused[0].status, -1);
    EXPECT_FALSE(refused[0].success);
    EXPECT_NE(refused[0].error, "unknown http error");

    // The status line said 200, but the body broke off: not a success.
    EXPECT_EQ(cut[0].status, 200);
    EXPECT_FALSE(cut[0].success);
    EXPECT_LT(cut[0].body.size(), 1000);
}

// A server that sends part of its answer and then nothing: the time-out ends the request with a
// failure and whatever had come; the ended reply is not read again.
TEST_F(KsxAsyncHttpRequestTest, AStalledAnswerTimesOutOnce)
{
    const ClosedReadWarnings warnings;
    server.rule(server.primary, "/stall", {{"body", QString(1000, 'x')}, {"stall_after", "100"}});
    std::vector<Answer> answers;
    auto stalled = request(server.url(server.primary, "/stall"), &answers);
    stalled->setTimeoutInterval(1);
    ASSERT_TRUE(stalled->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    EXPECT_FALSE(answers[0].success);
    EXPECT_NE(answers[0].error, "unknown http error");
    EXPECT_LT(answers[0].body.size(), 1000);
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    const QStringList warned = ClosedReadWarnings::taken();
    EXPECT_TRUE(warned.isEmpty()) << warned.join('\n').toStdString();
}

TEST_F(KsxAsyncHttpRequestTest, AnAddressThatCannotBeOpenedIsStillAnsweredOnce)
{
    server.rule(server.primary, "/q/*", {{"delay_ms", "200"}});
    std::vector<Answer> answers;
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(request(server.url(server.primary, "/q/" + QString::number(i)), &answers)->sendRequest());
    std::vector<Answer> invalid;
    std::vector<Answer> attached;
    ASSERT_TRUE(request("not a url at all", &invalid)->sendRequest());
    ASSERT_TRUE(request("not a url at all", &attached)->sendRequest());
    EXPECT_EQ(KsxAsyncHttpRequest::queuedCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 9 && !invalid.empty() && !attached.empty(); }));
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0].status, -1);
    EXPECT_FALSE(invalid[0].success);
    EXPECT_EQ(attached.size(), 1u);
    EXPECT_EQ(KsxNetworkActivityIndicator::count(), 0);
}

TEST_F(KsxAsyncHttpRequestTest, ACallbackMaySendNewRequests)
{
    server.rule(server.primary, "/first", {{"delay_ms", "100"}, {"body", "one"}});
    std::vector<Answer> identical;
    std::vector<Answer> different;
    auto first = KsxAsyncHttpRequest::create(server.url(server.primary, "/first"));
    first->setCallback([&](KsxAsyncHttpRequest&) {
        // Still in flight: the identical one is answered with this very result.
        EXPECT_TRUE(request(server.url(server.primary, "/first"), &identical)->sendRequest());
        EXPECT_TRUE(request(server.url(server.primary, "/img/a_57.png"), &different)->sendRequest());
    });
    ASSERT_TRUE(first->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return !identical.empty() && !different.empty(); }));
    EXPECT_EQ(identical[0].body, "one");
    EXPECT_EQ(server.hits(server.primary, "/first"), 1);
    EXPECT_EQ(server.hits(server.primary, "/img/a_57.png"), 1);
    EXPECT_TRUE(different[0].success);
}

TEST_F(KsxAsyncHttpRequestTest, RefusedSendsGetNoCallback)
{
    server.rule(server.primary, "/slow", {{"delay_ms", "100"}});
    int callbacks = 0;
    auto r = KsxAsyncHttpRequest::create(server.url(server.primary, "/slow"));
    r->setCallback([&](KsxAsyncHttpRequest&) { ++callbacks; });
    ASSERT_TRUE(r->sendRequest());
    EXPECT_FALSE(r->sendRequest());

    auto fromThread = KsxAsyncHttpRequest::create(server.url(server.primary, "/other"));
    fromThread->setCallback([&](KsxAsyncHttpRequest&) { ++callbacks; });
    bool answer = true;
    std::unique_ptr<QThread> thread(QThread::create([&] { answer = fromThread->sendRequest(); }));
    thread->start();
    thread->wait();
    EXPECT_FALSE(answer);

    auto refusedTwin = KsxAsyncHttpRequest::create(server.url(server.primary, "/slow"));
    refusedTwin->setCallbackDisbledIfEqualRequestInProgress(true);
    refusedTwin->setCallback([&](KsxAsyncHttpRequest&) { ++callbacks; });
    EXPECT_FALSE(refusedTwin->sendRequest());

    ASSERT_TRUE(waitUntil([&] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(callbacks, 1);
}

TEST_F(KsxAsyncHttpRequestTest, AGoneReceiverIsSkippedAndTheQueueStillDrains)
{
    server.rule(server.primary, "/slow", {{"delay_ms", "100"}});
    int callbacks = 0;
    auto receiver = std::make_shared<int>(0);
    auto r = KsxAsyncHttpRequest::create(server.url(server.primary, "/slow"));
    r->setCallback([&](KsxAsyncHttpRequest&) { ++callbacks; }, std::weak_ptr<const void>(receiver));
    ASSERT_TRUE(r->sendRequest());
    r.reset();
    receiver.reset();
    ASSERT_TRUE(waitUntil([] { return KsxAsyncHttpRequest::inFlightCount() == 0; }));
    EXPECT_EQ(callbacks, 0);
}

TEST_F(KsxAsyncHttpRequestTest, HeadersFollowTheRequestsSettings)
{
    auto json = KsxAsyncHttpRequest::create(server.url(server.primary, "/h/json"), "POST");
    json->setAcceptEncodingGZip(true);
    auto plain = KsxAsyncHttpRequest::create(server.url(server.primary, "/h/plain"));
    plain->setIsContentTypeJSON(false);
    int done = 0;
    json->setCallback([&](KsxAsyncHttpRequest&) { ++done; });
    plain->setCallback([&](KsxAsyncHttpRequest&) { ++done; });
    ASSERT_TRUE(json->sendRequestWithBody("ia=ksxnewsdesk"));
    ASSERT_TRUE(plain->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    for (const QJsonValue& value : server.requests(server.primary)) {
        const QJsonObject r = value.toObject();
        if (r["path"] == "/h/json") {
            EXPECT_EQ(r["method"], "POST");
            EXPECT_EQ(r["body"], "ia=ksxnewsdesk");
            EXPECT_EQ(r["accept"], "application/json");
            EXPECT_EQ(r["contentType"], "application/json");
            EXPECT_EQ(r["userAgent"].toString(), KsxAsyncHttpRequest::userAgentWithGzip());
        } else {
            EXPECT_EQ(r["accept"].toString().contains("application/json"), false);
            EXPECT_NE(r["userAgent"].toString(), KsxAsyncHttpRequest::userAgentWithGzip());
        }
    }
    EXPECT_EQ(KsxAsyncHttpRequest::userAgentWithGzip(), "ksxnewsdesk 1.0 gzip");
}

// Each request asks for exactly the compression it wants: "gzip, deflate" for the grid's kind,
// "identity" otherwise or where the caller says so, and reads a compressed answer back whole.
TEST_F(KsxAsyncHttpRequestTest, AcceptEncodingIsWhatTheRequestAsksForAndAnswersAreDecoded)
{
    const QString text = QString("grid document ").repeated(200);
    server.rule(server.primary, "/enc/gzip", {{"body", text}, {"encoding", "gzip"}});
    server.rule(server.primary, "/enc/deflate", {{"body", text}, {"encoding", "deflate"}});
    server.rule(server.primary, "/enc/plain", {{"body", text}});
    struct Row
    {
        const char* path;
        bool gzip;
        QString override;
        const char* sent;
    };
    const std::vector<Row> rows = {
        {"/enc/gzip", true, {}, "gzip, deflate"},
        {"/enc/deflate", true, {}, "gzip, deflate"},
        {"/enc/plain", false, {}, "identity"},
        {"/enc/plain?download", true, "identity", "identity"},
    };
    std::vector<Answer> answers;
    for (const Row& row : rows) {
        auto r = request(server.url(server.primary, row.path), &answers);
        r->setAcceptEncodingGZip(row.gzip);
        if (!row.override.isNull())
            r->setAcceptEncoding(row.override);
        ASSERT_TRUE(r->sendRequest());
        ASSERT_TRUE(waitUntil([&] { return answers.size() == std::size_t(&row - rows.data() + 1); }));
        SCOPED_TRACE(row.path);
        EXPECT_TRUE(answers.back().success) << answers.back().error.toStdString();
        EXPECT_EQ(answers.back().body, text);
        const QJsonArray sent = server.requests(server.primary);
        EXPECT_EQ(sent.last().toObject()["acceptEncoding"].toString(), row.sent);
    }
}

// Answers larger than the request takes: refused by their announced length before the body,
// cut off by the running total otherwise (also while inflating), and answered as a failure with
// nothing of the body kept. Damaged compressed data is a failure too.
TEST_F(KsxAsyncHttpRequestTest, OversizedOrDamagedAnswersFailLikeBrokenConnections)
{
    constexpr qint64 kCap = 64 * 1024;
    struct Row
    {
        const char* path;
        QList<QPair<QString, QString>> rule;
        bool success;
    };
    const std::vector<Row> rows = {
        {"/big/fits", {{"body_size", QString::number(kCap)}}, true},
        {"/big/one-past", {{"body_size", QString::number(kCap + 1)}}, false},
        {"/big/announced", {{"body", "short"}, {"announce_length", "100000000000"}}, false},
        {"/big/endless", {{"endless", "1"}}, false},
        {"/big/bomb", {{"body_size", "50000000"}, {"encoding", "gzip"}}, false},
        {"/big/inflates-to-fit", {{"body_size", QString::number(kCap)}, {"encoding", "gzip"}}, true},
        {"/big/damaged-gzip", {{"body_size", "100000"}, {"encoding", "gzip"}, {"cut_after", "40"}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        server.rule(server.primary, row.path, row.rule);
        std::vector<Answer> answers;
        auto r = request(server.url(server.primary, row.path), &answers);
        r->setAcceptEncodingGZip(true);
        r->setMaximumBodySize(kCap);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(r->sendRequest());
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(answers[0].success, row.success) << answers[0].error.toStdString();
        if (row.success) {
            EXPECT_EQ(answers[0].body.size(), kCap);
        } else {
            EXPECT_TRUE(answers[0].body.isEmpty() || QByteArray(row.path).contains("damaged"));
            EXPECT_NE(answers[0].error, "unknown http error");
        }
    }
    EXPECT_EQ(KsxAsyncHttpRequest::kDefaultMaximumBodySize, 4 * 1024 * 1024);
}

// An answer without end while the program is busy elsewhere: the network stack reads no further
// ahead than a small buffer, so the server is held back and the process does not grow; the
// request ends as a failure at its cap.
TEST_F(KsxAsyncHttpRequestTest, EndlessAnswersHoldTheServerBackWhileTheProgramIsBusy)
{
    constexpr qint64 kMB = 1024 * 1024;
    // Also after a redirect (307 sends the POST's body on with it), the server's own or another's.
    struct Row
    {
        const char* shape;
        const char* method;
        const char* redirect;
    };
    const QString elsewhere = server.url(server.fallback, "/endless");
    // The transport's start-up, once for the process (its TLS library among it), is not what an
    // answer costs: it is done before the first row is measured.
    server.rule(server.primary, "/small", {{"body", "ok"}});
    std::vector<Answer> warmUp;
    ASSERT_TRUE(request(server.url(server.primary, "/small"), &warmUp)->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return !warmUp.empty(); }));
    for (const auto& [shape, method, redirect] : std::vector<Row>{{"1", "GET", nullptr},
                                                                  {"close", "GET", nullptr},
                                                                  {"1", "GET", "302"},
                                                                  {"close", "GET", "301"},
                                                                  {"1", "POST", "307"}}) {
        SCOPED_TRACE(std::string(shape) + " " + method + " " + (redirect ? redirect : "direct"));
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        server.rule(server.primary, "/endless", {{"endless", shape}});
        server.rule(server.fallback, "/endless", {{"endless", shape}});
        if (redirect)
            server.rule(server.primary, "/moved", {{"redirect", elsewhere}, {"status", redirect}});
        const auto endlessBytes = [this] {
            return server.control(server.primary, "/__ctl/endless-bytes").toLongLong() +
                   server.control(server.fallback, "/__ctl/endless-bytes").toLongLong();
        };
        std::vector<Answer> answers;
        ASSERT_TRUE(peakmemory::reset());
        const qint64 before = peakmemory::peak();
        auto r = request(server.url(server.primary, redirect ? "/moved" : "/endless"), &answers);
        r->setHttpMethod(method);
        ASSERT_TRUE(QByteArray(method) == "GET" ? r->sendRequest() : r->sendRequestWithBody("ia=x"));
        ASSERT_TRUE(waitUntil([&] { return endlessBytes() > 0; }));
        const qint64 sent = peakmemory::holdMainThreadWhileSending(endlessBytes, 512 * kMB);
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }, 20000));
        const qint64 grown = peakmemory::peak() - before;
        EXPECT_LT(sent, 64 * kMB);
        EXPECT_LT(grown, peakmemory::allowedGrowth(40 * kMB, sent)) << "grew by " << grown / kMB << " MB";
        EXPECT_FALSE(answers[0].success);
        EXPECT_TRUE(answers[0].body.isEmpty());
    }
}

// A request cut off at its cap drops the connections the stack held back, but never while the
// stack's thread may be waiting on the program (as it does to send a request's body again on a
// connection the server closed): the program would stand still for seconds. Requests with a
// body, cut off and whole, in turns, each answered at once.
TEST_F(KsxAsyncHttpRequestTest, CutOffAnswersNeverHoldUpTheRequestsAfterThem)
{
    server.rule(server.primary, "/cut", {{"status", "404"}, {"body_size", "100000"}, {"cut_after", "5"}});
    server.rule(server.primary, "/whole", {{"body", "fine"}});
    QElapsedTimer slowest;
    qint64 slowestMs = 0;
    for (int i = 0; i < 300; ++i) {
        const char* path = (i % 3 == 2) ? "/whole" : "/cut";
        std::vector<Answer> answers;
        auto r = request(server.url(server.primary, path) + "?n=" + QString::number(i), &answers);
        r->setHttpMethod("POST");
        r->setMaximumBodySize(64);
        slowest.start();
        ASSERT_TRUE(r->sendRequestWithBody("ia=x"));
        r.reset();
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        slowestMs = std::max(slowestMs, slowest.elapsed());
        EXPECT_EQ(answers[0].success, QByteArray(path) == "/whole") << i;
    }
    EXPECT_LT(slowestMs, 2000);
}

TEST(KsxAsyncHttpRequestUnstarted, HasNoBody)
{
    auto r = KsxAsyncHttpRequest::create("http://127.0.0.1:1/x");
    EXPECT_TRUE(r->getDataAsString().isNull());
    EXPECT_FALSE(r->isHTTPSuccess());
    EXPECT_EQ(r->getErrorString(), "unknown http error");
}

} // namespace

// Redirects that are not followed (another scheme, no address, a loop) each end the request
// once, as a failure with its reason, whatever the connection does after the redirect.
TEST_F(KsxAsyncHttpRequestTest, RedirectsThatAreNotFollowedFailTheRequestOnce)
{
    const TwiceFailedWarnings warnings;
    const struct
    {
        const char* what;
        QList<QPair<QString, QString>> rule;
        const char* reason;
    } cases[] = {
        {"to ftp", {{"redirect", "ftp://127.0.0.1/x"}}, "\"ftp:\""},
        {"to a file, cut short",
         {{"redirect", "file:///etc/passwd"}, {"status", "301"}, {"announce_length", "100"}},
         "\"file:\""},
        {"to no host, cut short",
         {{"redirect", "http://"}, {"status", "307"}, {"announce_length", "3"}},
         "cannot be opened"},
        {"to itself", {{"redirect", "/moved"}}, "more than 10 times"},
    };
    for (const auto& c : cases) {
        for (const char* method : {"GET", "POST"}) {
            SCOPED_TRACE(std::string(c.what) + " " + method);
            server.rule(server.primary, "/moved", c.rule);
            std::vector<Answer> answers;
            auto r = request(server.url(server.primary, "/moved"), &answers);
            r->setHttpMethod(method);
            ASSERT_TRUE(QByteArray(method) == "GET" ? r->sendRequest() : r->sendRequestWithBody("ia=x"));
            ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
            // Whatever is still to come from the connection.
            QThread::msleep(50);
            QCoreApplication::processEvents();
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_FALSE(answers[0].success);
            EXPECT_TRUE(answers[0].error.contains(c.reason)) << answers[0].error.toStdString();
        }
    }
    EXPECT_TRUE(TwiceFailedWarnings::seen.isEmpty()) << TwiceFailedWarnings::seen.join('\n').toStdString();
}

// An answer past the request's cap that the server also cuts short: the request is ended once,
// at its cap, and the stack's own report of the cut connection is not a second failure of it.
TEST_F(KsxAsyncHttpRequestTest, AnAnswerCutByBothEndsIsFailedOnce)
{
    const TwiceFailedWarnings warnings;
    for (int i = 0; i < 20; ++i) {
        server.rule(server.primary, "/cut",
                    {{"body_size", QString::number(300 + 50 * i)}, {"announce_length", "100000"}});
        std::vector<Answer> answers;
        auto r = request(server.url(server.primary, "/cut"), &answers);
        r->setMaximumBodySize(64);
        ASSERT_TRUE(i % 2 ? r->sendRequestWithBody("ia=x") : r->sendRequest());
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        QThread::msleep(20);
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].success);
        EXPECT_TRUE(answers[0].body.isEmpty());
    }
    EXPECT_TRUE(TwiceFailedWarnings::seen.isEmpty()) << TwiceFailedWarnings::seen.join('\n').toStdString();
}

namespace {

class KsxAsyncHttpRequestLaneTest : public KsxAsyncHttpRequestTest
{
  protected:
    // On the program's clock, with the event loop running between steps.
    void advance(double seconds)
    {
        for (double done = 0; done < seconds; done += 0.25) {
            virtualTime.virtualScheduler.advanceTo(virtualTime.clock.now() + 0.25);
            QCoreApplication::processEvents();
        }
    }
    // Until every request was answered: trickles end as too slow, one share after the other.
    void advanceUntilAllAnswered()
    {
        for (int round = 0; round < 12 && KsxAsyncHttpRequest::inFlightCount() > 0; ++round) {
            advance(platform::HttpTransfer::kLowSpeedTime + 2);
            (void)waitUntil([] { return KsxAsyncHttpRequest::runningCount() == 0; }, 1000);
        }
        EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
    }
    int trickling() const { return server.control(server.primary, "/__ctl/trickle-open").toInt(); }

    // Of the 10 slots, the pictures take at most 6, and those fetched ahead at most 4 of them.
    static constexpr int kPictureShare = 6;
    static constexpr int kAheadShare = 4;

    ksxtest::KsxEnvironment virtualTime{true};
};

} // namespace

// Pictures fetched ahead from a server that sends a byte a second fill their lane and no more: the
// requests the program needs still go out at once and are answered, and the trickling pictures are
// ended as too slow, each in turn, with an answer for every one.
TEST_F(KsxAsyncHttpRequestLaneTest, PicturesFromATricklingServerNeverHoldUpTheNeededRequests)
{
    std::vector<Answer> pictures;
    for (int i = 0; i < 12; ++i) {
        auto picture = request(server.url(server.primary, "/trickle/icon" + QString::number(i)), &pictures);
        picture->setLane(KsxAsyncHttpRequest::Lane::Pictures);
        ASSERT_TRUE(picture->sendRequest());
    }
    ASSERT_TRUE(waitUntil([this] { return trickling() >= kAheadShare; }));
    EXPECT_LT(KsxAsyncHttpRequest::runningCount(), KsxAsyncHttpRequest::maximumConcurrentRequests());

    server.rule(server.primary, "/needed/*", {{"body", "ok"}});
    std::vector<Answer> needed;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            request(server.url(server.primary, "/needed/" + QString::number(i)), &needed)->sendRequest());
    ASSERT_TRUE(waitUntil([&] { return needed.size() == 3; }));
    for (const Answer& answer : needed)
        EXPECT_TRUE(answer.success) << answer.error.toStdString();
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(trickling(), kAheadShare);

    advanceUntilAllAnswered();
    ASSERT_EQ(pictures.size(), 12u);
    for (const Answer& answer : pictures)
        EXPECT_FALSE(answer.success);
}

// How many run of each lane, against a server that sends a byte a second: the pictures fetched
// ahead take their 4 slots, each admitted up to the last; pictures a screen shows take the two
// slots left of the pictures' 6, ahead of every waiting icon, and one identical to a waiting icon
// starts that icon at once; the requests the program needs are counted against what runs and what
// else waits (the ninth starts, one sent while nine are in flight waits), never against the icons
// waiting.
TEST_F(KsxAsyncHttpRequestLaneTest, EachLaneAdmitsItsOwnNumber)
{
    std::vector<Answer> answers;
    const auto send = [&](const QString& path, KsxAsyncHttpRequest::Lane lane) {
        auto r = request(server.url(server.primary, path), &answers);
        r->setLane(lane);
        return r->sendRequest();
    };
    using Lane = KsxAsyncHttpRequest::Lane;
    // One icon is held back rather than trickling, to end when the test says.
    server.rule(server.primary, "/held/*", {{"delay_ms", "60000"}, {"body", "ok"}});
    const auto icon = [](int i) { return (i == 0 ? "/held/icon" : "/trickle/icon") + QString::number(i); };
    for (int i = 0; i < kAheadShare; ++i) {
        ASSERT_TRUE(send(icon(i), Lane::Pictures));
        EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), i + 1) << "icon " << i << " starts at once";
    }
    for (int i = kAheadShare; i < 12; ++i)
        ASSERT_TRUE(send(icon(i), Lane::Pictures));
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kAheadShare);
    EXPECT_EQ(KsxAsyncHttpRequest::queuedCount(), 12 - kAheadShare);

    // The open grid shows the last icon: the waiting request for it starts now.
    ASSERT_TRUE(send(icon(11), Lane::ShownPictures));
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kAheadShare + 1);
    ASSERT_TRUE(send("/trickle/shown0", Lane::ShownPictures));
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kPictureShare);
    // The pictures' share is full: the next shown picture waits, first in line.
    ASSERT_TRUE(send("/trickle/shown1", Lane::ShownPictures));
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kPictureShare);
    EXPECT_EQ(KsxAsyncHttpRequest::queuedCount(), (12 - kAheadShare - 1) + 1) << "the icons left, and it";

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(send("/held/needed" + QString::number(i), Lane::Needed));
        EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kPictureShare + i + 1);
    }
    // Nine run: a tenth waits until one of them ends.
    ASSERT_TRUE(send("/held/needed3", Lane::Needed));
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), 9);

    // Every running request has reached the server...
    ASSERT_TRUE(waitUntil([this] { return trickling() == kPictureShare - 1; }));
    ASSERT_TRUE(waitUntil([this] { return server.hits(server.primary, "/held/*") == 1 + 3; }));
    // ...and the held icon and the needed requests end: the shown picture takes the pictures'
    // free slot, ahead of the icons that waited longer.
    server.control(server.primary, "/__ctl/reset");
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1 + 4; }));
    ASSERT_TRUE(waitUntil([this] { return server.hits(server.primary, "/trickle/shown1") == 1; }));
    EXPECT_EQ(server.hits(server.primary, "/trickle/icon*"), 0);
    EXPECT_EQ(KsxAsyncHttpRequest::runningCount(), kPictureShare);

    advanceUntilAllAnswered();
    EXPECT_EQ(answers.size(), 12u + 1 + 2 + 4);
}

namespace {

using KsxAsyncHttpRequestDeadlineTest = KsxAsyncHttpRequestLaneTest;

} // namespace

// An answer that comes steadily, fast enough for every rule on a transfer's pace, is ended at the
// request's deadline, the one it was given or the one its time-out and what it may carry give it,
// and answered once, as failed. The stand-in sends 20 KB a second while the program's clock runs
// ten times as fast as the wall's: 2 KB a second for the program.
TEST_F(KsxAsyncHttpRequestDeadlineTest, ASteadyAnswerEndsAtTheRequestsDeadline)
{
    using Lane = KsxAsyncHttpRequest::Lane;
    const struct
    {
        const char* what;
        Lane lane;
        double timeout;
        double deadline; // 0 for none given
        qint64 cap;
        double endsAt;
    } cases[] = {
        {"a deadline of its own", Lane::Needed, 60, 45, KsxAsyncHttpRequest::kDefaultMaximumBodySize, 45},
        {"a small answer after its time-out", Lane::Needed, 10, 0,
         KsxAsyncHttpRequest::kDefaultMaximumBodySize,
         KsxAsyncHttpRequest::deadlineFor(10, KsxAsyncHttpRequest::kSmallAnswerBytes)},
        {"a picture of its cap", Lane::ShownPictures, 10, 0, 1024 * 1024,
         KsxAsyncHttpRequest::deadlineFor(10, 1024 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Answer> answers;
        auto r =
            request(server.url(server.primary, "/steady/20480/" + QString::number(&c - cases)), &answers);
        r->setLane(c.lane);
        r->setTimeoutInterval(c.timeout);
        r->setMaximumBodySize(c.cap);
        if (c.deadline > 0)
            r->setDeadline(c.deadline);
        ASSERT_TRUE(r->sendRequest());
        const double took =
            ksxtest::runPaced(virtualTime, 10, c.endsAt + 20, [&] { return !answers.empty(); });
        // An answer the request did not end by itself is ended now, as a whole one.
        server.control(server.primary, "/__ctl/steady-end");
        ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].success);
        EXPECT_FALSE(answers[0].error.isEmpty());
        EXPECT_GE(took, c.endsAt - 1);
        EXPECT_LE(took, c.endsAt + 3);
        EXPECT_EQ(KsxAsyncHttpRequest::inFlightCount(), 0);
    }
}
