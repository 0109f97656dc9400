// The rules every transfer keeps, on the virtual clock against the stand-in: a server that thinks
// is given its request's time-out and no less, a request's deadline ends it whatever its pace and
// however many hops it takes, every request names the program, and every failure is told in the
// program's own words with an error, never as a success.

#include "ksx/ksxtestsupport.h"
#include "platform/services/boundedreply.h"
#include "platform/services/httptransfer.h"
#include "platform/services/multipartbody.h"
#include "platform/services/redirectfollowingreply.h"
#include "platform/services/requestdeadline.h"
#include "support/virtualtime.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <curl/curl.h>

#include <cerrno>
#include <memory>

using platform::BoundedReply;
using platform::HttpTransfer;
using platform::RedirectFollowingReply;

namespace {

constexpr qint64 kMB = 1024 * 1024;

class TransferRulesTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override
    {
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        VirtualTimeTest::TearDown();
    }

    // A collected GET of `path` on the primary address.
    std::unique_ptr<QNetworkReply> get(const QString& path, int timeoutMs = 0, double deadline = 0) const
    {
        QNetworkRequest request(QUrl(server.url(server.primary, path)));
        if (timeoutMs > 0)
            request.setTransferTimeout(timeoutMs);
        if (deadline > 0)
            platform::setRequestDeadline(request, deadline);
        return std::unique_ptr<QNetworkReply>(BoundedReply::send(request, "GET", 4 * kMB));
    }
    static QByteArray body(QNetworkReply* reply) { return BoundedReply::of(reply)->body(); }
    [[nodiscard]] int trickling() const
    {
        return server.control(server.primary, "/__ctl/trickle-open").toInt() +
               server.control(server.fallback, "/__ctl/trickle-open").toInt();
    }
    // The value of header `name` of the last request that arrived at `path`.
    [[nodiscard]] QString arrivedHeader(const QString& path, const QString& name) const
    {
        const QJsonArray arrived = server.arrived(server.primary, path);
        if (arrived.isEmpty())
            return "(no request)";
        const QJsonObject headers = arrived.last().toObject().value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        }
        return "(none)";
    }

    ksxtest::MakerApi server;
};

// A pipe: a sequential device that has nothing until the test feeds it, and ends when told.
class Pipe : public QIODevice
{
  public:
    Pipe() { open(QIODevice::ReadOnly); }
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return m_data.size() + QIODevice::bytesAvailable();
    }
    void feed(const QByteArray& data)
    {
        m_data += data;
        emit readyRead();
    }
    void finish() { emit readChannelFinished(); }

  protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 n = std::min<qint64>(maximum, m_data.size());
        std::memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray m_data;
};

} // namespace

// The wait for the answer belongs to the request's time-out: a server that thinks 40 s under a
// 60 s time-out is heard out, before or after the body of a request; one that thinks longer
// fails by the time-out, and says so.
TEST_F(TransferRulesTest, AServerThatThinksIsGivenItsRequestsTimeOut)
{
    const struct
    {
        const char* what;
        double thinks;
        bool withBody;
        bool delivered;
    } rows[] = {
        {"40 s before a GET's answer", 40, false, true},
        {"40 s after a POST's body", 40, true, true},
        {"61 s before a GET's answer", 61, false, false},
        {"61 s after a POST's body", 61, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        server.control(server.primary, "/__ctl/reset");
        // Thinks until the reset below, however long the test's own time takes.
        server.rule(server.primary, "/think", {{"delay_ms", "600000"}, {"body", "thought"}});
        QNetworkRequest request(QUrl(server.url(server.primary, "/think")));
        request.setTransferTimeout(60000);
        std::unique_ptr<QNetworkReply> reply(
            row.withBody ? BoundedReply::send(request, "POST", 4 * kMB, QByteArray(4000, 'b'))
                         : BoundedReply::send(request, "GET", 4 * kMB));
        ASSERT_TRUE(ksxtest::waitUntil([&] { return server.hits(server.primary, "/think") == 1; }));

        advance(row.thinks, 0.5);
        server.control(server.primary, "/__ctl/reset"); // the server answers now
        ASSERT_TRUE(ksxtest::waitUntil([&] { return reply->isFinished(); }));
        if (row.delivered) {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
            EXPECT_EQ(body(reply.get()), "thought");
        } else {
            EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
            EXPECT_EQ(reply->errorString(), "The server sent nothing for 60 seconds");
        }
    }
}

// A deadline ends a request however steady its pace: a steady answer without a length, direct or
// behind a redirect to another host, is ended by it (and its connection closed), not before.
TEST_F(TransferRulesTest, ASteadySlowAnswerIsEndedByItsDeadlineAcrossRedirectsToo)
{
    for (const bool redirected : {true, false}) {
        SCOPED_TRACE(redirected ? "after a 302 to the other address" : "direct");
        server.control(server.primary, "/__ctl/reset");
        const QString steady = server.url(redirected ? server.fallback : server.primary, "/trickle/d");
        if (redirected)
            server.rule(server.primary, "/moved", {{"redirect", steady}, {"status", "302"}});
        QNetworkRequest request(QUrl(redirected ? server.url(server.primary, "/moved") : steady));
        platform::setRequestDeadline(request, 20);
        std::unique_ptr<QNetworkReply> reply(BoundedReply::send(request, "GET", 4 * kMB));
        qint64 received = 0;
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&](qint64 n, qint64) { received = n; });
        ASSERT_TRUE(ksxtest::waitUntil([&] { return received > 0; }));

        advance(19, 0.5);
        EXPECT_FALSE(reply->isFinished()) << reply->errorString().toStdString();
        advance(2, 0.5);
        ASSERT_TRUE(reply->isFinished());
        EXPECT_EQ(reply->error(), platform::kDeadlineError);
        EXPECT_EQ(reply->errorString(), "The server took longer than 20 seconds to answer in full");
        EXPECT_TRUE(ksxtest::waitUntil([&] { return trickling() == 0; }));
    }
}

// A reader that holds its answer back (its read-ahead full, untaken) holds the deadline too: the
// reply waits for it, and once it reads, the reply past its deadline ends.
TEST_F(TransferRulesTest, AReplyHeldBackByItsReaderEndsByItsDeadlineOnceItReads)
{
    server.rule(server.primary, "/endless", {{"endless", "1"}});
    QNetworkRequest request(QUrl(server.url(server.primary, "/endless")));
    platform::setRequestDeadline(request, 20);
    std::unique_ptr<QNetworkReply> held(RedirectFollowingReply::send(request, "GET"));
    held->setReadBufferSize(BoundedReply::kReadAhead);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return held->bytesAvailable() >= BoundedReply::kReadAhead; }));

    advance(40, 0.5);
    EXPECT_FALSE(held->isFinished());
    (void)held->readAll();
    advance(2, 0.5);
    ASSERT_TRUE(held->isFinished());
    EXPECT_EQ(held->error(), platform::kDeadlineError);
}

// Where the wall's clock counts too (the stage driver), the show's time alone passes no deadline.
TEST_F(TransferRulesTest, WhereTheWallsClockCountsTooTheShowsTimeAlonePassesNoDeadline)
{
    server.rule(server.primary, "/think", {{"delay_ms", "600000"}, {"body", "thought"}});
    HttpTransfer::setAlsoWaitRealTime(true);
    const auto reply = get("/think", 0, 20);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return server.hits(server.primary, "/think") == 1; }));
    advance(100, 0.5);
    EXPECT_FALSE(reply->isFinished()) << reply->errorString().toStdString();
    HttpTransfer::setAlsoWaitRealTime(false);
    advance(25, 0.5);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), platform::kDeadlineError);
}

// Every request names the program as the platform does, unless its sender names itself.
TEST_F(TransferRulesTest, EveryRequestCarriesAUserAgentAndASendersOwnIsKept)
{
    ASSERT_FALSE(HttpTransfer::defaultUserAgent().isEmpty());
    const QString platformAgent = QString::fromUtf8(HttpTransfer::defaultUserAgent());
    server.rule(server.primary, "/landing", {{"body", "landed"}});
    const struct
    {
        const char* what;
        QByteArray verb;
        bool withBody;
        QByteArray own;
    } rows[] = {
        {"a plain GET", "GET", false, {}},
        {"a POST with a body", "POST", true, {}},
        {"a sender's own", "POST", true, "ksxnewsdesk 1.0 gzip"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QNetworkRequest request(QUrl(server.url(server.primary, "/landing")));
        if (!row.own.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, row.own);
        std::unique_ptr<QNetworkReply> reply(
            row.withBody ? BoundedReply::send(request, row.verb, kMB, QByteArray("a=1"))
                         : BoundedReply::send(request, row.verb, kMB));
        ASSERT_TRUE(ksxtest::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(arrivedHeader("/landing", "User-Agent"),
                  row.own.isEmpty() ? platformAgent : QString::fromLatin1(row.own));
    }
}

// Answers cut or broken on the way, and servers that fail after sending the request on: each
// failure comes with an error (also after a 200 status) and the program's own words, never the
// network library's.
TEST_F(TransferRulesTest, EachFailureSaysWhatWentWrongInTheProgramsWords)
{
    const QString fallbackAuthority = server.fallback;
    struct Row
    {
        const char* what;
        QString path;
        QNetworkReply::NetworkError error;
        QString words;
        std::function<void()> script = [] {};
    };
    const QString cut = "The connection was cut before the answer was complete";
    const std::vector<Row> rows = {
        {"a length announced, the connection cut mid-body", "/cut", QNetworkReply::RemoteHostClosedError, cut,
         [&] {
             server.rule(server.primary, "/cut", {{"body_size", "5000"}, {"cut_after", "1000"}});
         }},
        {"chunks cut mid-body", "/broken/cutchunked", QNetworkReply::RemoteHostClosedError, cut},
        {"a broken chunk", "/broken/badchunk", QNetworkReply::ProtocolFailure,
         "The server's answer was malformed"},
        {"a 10 MB header line", "/broken/hugeheader", QNetworkReply::ProtocolFailure,
         "The server's answer had a header too long to read"},
        {"headers without end", "/broken/manyheaders", QNetworkReply::ProtocolFailure,
         "The server's answer had a header too long to read"},
        {"a 302 to another host that answers 500", "/moved", QNetworkReply::InternalServerError,
         "after being sent on from " + server.primary + " to " + fallbackAuthority,
         [&] {
             server.rule(server.primary, "/moved", {{"redirect", server.url(server.fallback, "/fail")}});
             server.rule(server.fallback, "/fail", {{"status", "500"}, {"body", "down"}});
         }},
        {"a 303 to another host that cuts the answer", "/moved", QNetworkReply::RemoteHostClosedError,
         cut + " after being sent on from " + server.primary + " to " + fallbackAuthority,
         [&] {
             server.rule(server.primary, "/moved",
                         {{"redirect", server.url(server.fallback, "/cut")}, {"status", "303"}});
             server.rule(server.fallback, "/cut", {{"body_size", "5000"}, {"cut_after", "10"}});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        row.script();
        const auto reply = get(row.path);
        ASSERT_TRUE(ksxtest::waitUntil([&] { return reply->isFinished(); }, 20000));
        EXPECT_EQ(reply->error(), row.error) << reply->errorString().toStdString();
        EXPECT_TRUE(reply->errorString().contains(row.words)) << reply->errorString().toStdString();
    }

    // Nobody at the address: the system's own words, as before.
    const auto refused = std::unique_ptr<QNetworkReply>(BoundedReply::send(
        QNetworkRequest(QUrl("http://127.0.0.1:" + QString::number(ksxtest::refusedPort()) + "/")), "GET",
        kMB));
    ASSERT_TRUE(ksxtest::waitUntil([&] { return refused->isFinished(); }));
    EXPECT_EQ(refused->error(), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused->errorString(), "Connection refused");
}

// What each way libcurl can end a transfer is told as: an error, and words of the program's own.
TEST(TransferFailureWordsTest, EveryEndingHasAnErrorAndTheProgramsWords)
{
    using E = QNetworkReply::NetworkError;
    const struct
    {
        CURLcode code;
        long osError;
        bool headersDone;
        E error;
        const char* words;
    } rows[] = {
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, false, E::ConnectionRefusedError, "Connection refused"},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, false, E::ConnectionRefusedError,
         "The server example.org could not be reached"},
        {CURLE_COULDNT_RESOLVE_HOST, 0, false, E::HostNotFoundError,
         "The server example.org could not be found"},
        {CURLE_OPERATION_TIMEDOUT, 0, false, E::TimeoutError,
         "The server example.org did not answer in time"},
        {CURLE_RECV_ERROR, ECONNRESET, true, E::RemoteHostClosedError,
         "The connection was cut before the answer was complete"},
        {CURLE_PARTIAL_FILE, 0, true, E::RemoteHostClosedError,
         "The connection was cut before the answer was complete"},
        {CURLE_RECV_ERROR, 0, true, E::ProtocolFailure, "The server's answer was malformed"},
        {CURLE_WEIRD_SERVER_REPLY, 0, false, E::ProtocolFailure, "The server's answer was malformed"},
        {CURLE_OUT_OF_MEMORY, 0, false, E::ProtocolFailure,
         "The server's answer had a header too long to read"},
        {CURLE_GOT_NOTHING, 0, false, E::RemoteHostClosedError,
         "The server closed the connection without answering"},
        {CURLE_SEND_ERROR, EPIPE, false, E::RemoteHostClosedError,
         "The connection was cut while the request was being sent"},
        {CURLE_SSL_CONNECT_ERROR, 0, false, E::SslHandshakeFailedError,
         "The secure connection to example.org could not be made"},
        {CURLE_PEER_FAILED_VERIFICATION, 0, false, E::SslHandshakeFailedError,
         "The certificate of example.org cannot be trusted"},
        {CURLE_READ_ERROR, 0, false, E::UnknownNetworkError, "The request's body could not be read"},
        {CURLE_SEND_FAIL_REWIND, 0, false, E::ContentReSendError,
         "The request's body could not be sent again"},
        {CURLE_FTP_ACCEPT_FAILED, 0, false, E::UnknownNetworkError, "The transfer failed (error 10)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(curl_easy_strerror(row.code));
        const HttpTransfer::Failure failure =
            HttpTransfer::failureOf(row.code, row.osError, row.headersDone, "example.org");
        EXPECT_EQ(failure.code, row.error);
        EXPECT_EQ(failure.words, row.words);
        EXPECT_FALSE(failure.words.contains(curl_easy_strerror(row.code)));
    }
}

// A part whose device has nothing ready yet holds the body back until it has, instead of ending
// it; a body that cannot go back to its start is not sent, and says why.
TEST_F(TransferRulesTest, AnUploadWaitsForItsDeviceAndOneThatCannotStartIsNotSent)
{
    server.rule(server.primary, "/upload", {{"body", "stored"}});
    Pipe pipe;
    // Related parts: the stand-in keeps such a body as it came (a form it would take apart).
    auto* parts = new platform::MultipartBody(platform::MultipartBody::Kind::Related);
    parts->appendField("title", "show");
    platform::MultipartBody::Part movie;
    movie.addHeader("Content-Type", "video/mp4");
    movie.device = &pipe;
    parts->append(std::move(movie));
    QNetworkRequest request(QUrl(server.url(server.primary, "/upload")));
    std::unique_ptr<QNetworkReply> reply(BoundedReply::send(request, "POST", kMB, parts));
    // The transfer asks the device while it has nothing.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(reply->isFinished()) << reply->errorString().toStdString();
    pipe.feed("first half, ");
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    pipe.feed("second half");
    pipe.finish();
    ASSERT_TRUE(ksxtest::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    const QJsonArray arrived = server.arrived(server.primary, "/upload");
    ASSERT_EQ(arrived.size(), 1) << QJsonDocument(arrived).toJson().toStdString();
    EXPECT_TRUE(arrived[0].toObject()["body"].toString().contains("first half, second half\r\n--"))
        << arrived[0].toObject()["body"].toString().toStdString();

    // A device that cannot go back to its start (closed): nothing is sent.
    QBuffer closed;
    auto* again = new platform::MultipartBody(platform::MultipartBody::Kind::FormData);
    platform::MultipartBody::Part part;
    part.device = &closed;
    again->append(std::move(part));
    std::unique_ptr<QNetworkReply> refused(BoundedReply::send(request, "POST", kMB, again));
    ASSERT_TRUE(ksxtest::waitUntil([&] { return refused->isFinished(); }));
    EXPECT_NE(refused->error(), QNetworkReply::NoError);
    EXPECT_EQ(refused->errorString(), "The request's body could not be read from its start");
    EXPECT_EQ(server.arrived(server.primary, "/upload").size(), 1);
}
