// Answers without end, chunked or ended only by a closed connection, while the program's main
// thread is busy: every client's reply stays bounded as it arrives (the server is held back, the
// process does not grow) and ends as a failure at its cap.

#include "ksx/ksxtestsupport.h"
#include "platform/services/boundedreply.h"
#include "platform/services/httptransfer.h"
#include "platform/services/redirectfollowingreply.h"
#include "platform/social/desktopsocialclient.h"
#include "platform/social/desktopvideoserviceclient.h"
#include "support/peakmemory.h"
#include "support/virtualtime.h"

#include <QNetworkReply>
#include <QThread>

#include <functional>
#include <memory>

using platform::BoundedReply;

namespace {

constexpr qint64 kMB = 1024 * 1024;

struct SocialReceiver : platform::SocialReceiver
{
    QString outcome;
    void requestLoaded(const platform::SocialCall&, const QVariant&) override { outcome = "loaded"; }
    void requestFailed(const platform::SocialCall&, const platform::SocialError& e) override
    {
        outcome = "failed: " + e.localizedDescription;
    }
};

class BoundedReplyTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        platform::DesktopSocialClient::setHost(server.primary);
        platform::DesktopVideoServiceClient::setHost(server.primary);
    }
    void TearDown() override
    {
        platform::DesktopSocialClient::setHost("127.0.0.1:18080");
        VirtualTimeTest::TearDown();
    }

    qint64 endlessBytes() const
    {
        return server.control(server.primary, "/__ctl/endless-bytes").toLongLong() +
               server.control(server.fallback, "/__ctl/endless-bytes").toLongLong();
    }

    // Starts a request to an endless answer at `path`; the returned check tells when its client
    // has given its final answer, and what it was.
    struct Run
    {
        std::function<bool()> ended;
        std::function<QString()> outcome;
    };

    ksxtest::MakerApi server;
    // Keeps the replies a test starts itself, until its end.
    QObject replies;
};

} // namespace

TEST_F(BoundedReplyTest, EndlessAnswersHoldTheServerBackAndEndAtTheCap)
{
    struct Row
    {
        const char* name;
        const char* endless;
        std::function<Run()> start;
        // The status of a redirect to the other address, whose answer is the endless one.
        const char* redirect = nullptr;
    };
    const auto collector = [this] {
        QNetworkRequest request(QUrl(server.url(server.primary, "/endless")));
        BoundedReply::prepare(request);
        QNetworkReply* reply = platform::RedirectFollowingReply::send(request, "GET");
        reply->setParent(&replies);
        BoundedReply* body = BoundedReply::collect(reply, 4 * kMB);
        return Run{[reply] { return reply->isFinished(); },
                   [reply, body] { return body->tooLarge() ? QString("too large") : reply->errorString(); }};
    };
    const auto social = [] {
        auto client = std::make_shared<platform::DesktopSocialClient>();
        auto receiver = std::make_shared<SocialReceiver>();
        client->setAccessToken("token");
        client->requestWithMethodName("facebook.video.getUploadLimits", {}, "POST", receiver.get());
        return Run{[receiver, client] { return !receiver->outcome.isEmpty(); },
                   [receiver] { return receiver->outcome; }};
    };
    const auto videoService = [this] {
        auto client = std::make_shared<platform::DesktopVideoServiceClient>();
        auto result = std::make_shared<std::optional<platform::VideoUploadResult>>();
        client->setUserCredentials("bob", "pw");
        platform::VideoUploadEntry entry;
        entry.filePath = homeDir() + "/none.mp4";
        (void)client->insertEntry(entry, client->uploadUrlForUser("default"), {},
                                  [result](const platform::VideoUploadResult& r) { *result = r; });
        return Run{
            [result, client] { return result->has_value(); },
            [result] { return (*result)->errorUserInfo.value("NSLocalizedFailureReason").toString(); }};
    };
    const std::vector<Row> rows = {
        {"a collected reply, chunked", "1", collector},
        {"a collected reply, until the connection closes", "close", collector},
        {"the social network's answer", "1", social},
        {"the social network's answer, until close", "close", social},
        {"the video service's sign-in", "1", videoService},
        {"the video service's sign-in, until close", "close", videoService},
        {"the social network's answer after a 302", "1", social, "302"},
        {"the video service's sign-in after a 307", "close", videoService, "307"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.control(server.primary, "/__ctl/reset");
        server.control(server.fallback, "/__ctl/reset");
        server.rule(server.fallback, "/endless", {{"endless", row.endless}});
        // The sign-in's form holds the password: it is sent on only within its host.
        server.rule(server.primary, "/signed-in", {{"endless", row.endless}});
        for (const char* path : {"/endless", "/social/method/*", "/accounts/login"}) {
            if (row.redirect) {
                const QString target = QByteArray(path) == "/accounts/login"
                                           ? server.url(server.primary, "/signed-in")
                                           : server.url(server.fallback, "/endless");
                server.rule(server.primary, path, {{"redirect", target}, {"status", row.redirect}});
            } else {
                server.rule(server.primary, path, {{"endless", row.endless}});
            }
        }
        ASSERT_TRUE(peakmemory::reset());
        const qint64 before = peakmemory::peak();
        const Run run = row.start();
        // The answer begins (a request with a body needs the event loop to go out at all)...
        ASSERT_TRUE(ksxtest::waitUntil([this] { return endlessBytes() > 0; }));
        // ...and the program is busy elsewhere while it streams in: what is not held back piles up.
        const qint64 sent =
            peakmemory::holdMainThreadWhileSending([this] { return endlessBytes(); }, 512 * kMB);
        ASSERT_TRUE(ksxtest::waitUntil(run.ended, 20000));
        const qint64 grown = peakmemory::peak() - before;
        EXPECT_LT(sent, 64 * kMB);
        EXPECT_LT(grown, peakmemory::allowedGrowth(40 * kMB, sent)) << "grew by " << grown / kMB << " MB";
        EXPECT_FALSE(run.outcome().isEmpty());
        EXPECT_NE(run.outcome(), "loaded");
    }
}

// The reader's own finished() handlers run inside the abort at the cap, before the network stack
// hears of it: a program busy there (saving, drawing) must still hold the server back, and the
// stack must still stop the answer once the handlers return.
TEST_F(BoundedReplyTest, AnAnswerCutAtItsCapStaysHeldBackWhileItsReaderIsBusy)
{
    for (const char* endless : {"1", "close"}) {
        SCOPED_TRACE(endless);
        server.control(server.primary, "/__ctl/reset");
        server.rule(server.primary, "/endless", {{"endless", endless}});
        ASSERT_TRUE(peakmemory::reset());
        const qint64 before = peakmemory::peak();
        QNetworkRequest request(QUrl(server.url(server.primary, "/endless")));
        BoundedReply::prepare(request);
        QNetworkReply* reply = platform::RedirectFollowingReply::send(request, "GET");
        BoundedReply* body = BoundedReply::collect(reply, 4 * kMB);
        qint64 atCap = -1;
        qint64 whileBusy = -1;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
            atCap = endlessBytes();
            whileBusy = peakmemory::holdMainThreadWhileSending([this] { return endlessBytes(); }, 512 * kMB);
        });
        ASSERT_TRUE(ksxtest::waitUntil([reply] { return reply->isFinished(); }, 20000));
        EXPECT_TRUE(body->tooLarge());
        EXPECT_LT(whileBusy - atCap, 32 * kMB);
        const qint64 grown = peakmemory::peak() - before;
        EXPECT_LT(grown, peakmemory::allowedGrowth(40 * kMB, whileBusy))
            << "grew by " << grown / kMB << " MB";
        // Once the handler is done the answer stops: the server's count stands still.
        ASSERT_TRUE(ksxtest::waitUntil([this] {
            const qint64 first = endlessBytes();
            QThread::msleep(100);
            return endlessBytes() == first;
        }));
        reply->deleteLater();
    }
}

// A server that sends a byte a second holds its transfer only so long: on the program's clock the
// transfer is ended as too slow. A transfer held back by its own reader is not slow, however long
// the reader takes: it goes on once the reader takes what waits.
TEST_F(BoundedReplyTest, ATricklingAnswerEndsAsTooSlowButOneHeldBackByItsReaderDoesNot)
{
    QNetworkRequest trickling(QUrl(server.url(server.primary, "/trickle/a?bps=2")));
    QNetworkReply* slow = BoundedReply::send(trickling, "GET", 4 * kMB);
    qint64 received = 0;
    QObject::connect(slow, &QNetworkReply::downloadProgress, slow, [&](qint64 n, qint64) { received = n; });
    ASSERT_TRUE(ksxtest::waitUntil([&] { return received > 0; }));

    server.rule(server.primary, "/endless", {{"endless", "1"}});
    QNetworkReply* held = platform::RedirectFollowingReply::send(
        QNetworkRequest(QUrl(server.url(server.primary, "/endless"))), "GET");
    // Nobody reads it: the transfer stops at its read-ahead and waits.
    ASSERT_TRUE(ksxtest::waitUntil([held] { return held->bytesAvailable() >= BoundedReply::kReadAhead; }));

    advance(platform::HttpTransfer::kLowSpeedTime * 3, 0.5);
    ASSERT_TRUE(slow->isFinished());
    EXPECT_EQ(slow->error(), QNetworkReply::TimeoutError);
    EXPECT_TRUE(slow->errorString().contains("fewer than")) << slow->errorString().toStdString();
    EXPECT_LE(server.control(server.primary, "/__ctl/trickle-open").toInt(), 1);

    EXPECT_FALSE(held->isFinished());
    EXPECT_LE(held->bytesAvailable(), 2 * BoundedReply::kReadAhead);
    // Taken, it goes on.
    const qint64 before = endlessBytes();
    (void)held->readAll();
    ASSERT_TRUE(ksxtest::waitUntil([&] { return endlessBytes() > before; }));
    held->abort();
    EXPECT_TRUE(held->isFinished());
    delete held;
    delete slow;
}

// The stage driver's clock runs far ahead of the wall's while its servers are real: there, a
// server is given the time it really had, so a show's seconds alone end neither a silent answer
// nor a slow one.
TEST_F(BoundedReplyTest, WhereTheWallsClockCountsTooTheShowsTimeAloneEndsNoTransfer)
{
    platform::HttpTransfer::setAlsoWaitRealTime(true);
    QNetworkRequest trickling(QUrl(server.url(server.primary, "/trickle/b?bps=2")));
    QNetworkReply* slow = BoundedReply::send(trickling, "GET", 4 * kMB);
    server.rule(server.primary, "/silent", {{"stall_after", "0"}});
    QNetworkRequest quiet(QUrl(server.url(server.primary, "/silent")));
    quiet.setTransferTimeout(5000);
    QNetworkReply* silent = BoundedReply::send(quiet, "GET", 4 * kMB);
    qint64 received = 0;
    QObject::connect(slow, &QNetworkReply::downloadProgress, slow, [&](qint64 n, qint64) { received = n; });
    ASSERT_TRUE(ksxtest::waitUntil([&] { return received > 0; }));

    advance(platform::HttpTransfer::kLowSpeedTime * 3, 0.5);
    EXPECT_FALSE(slow->isFinished()) << slow->errorString().toStdString();
    EXPECT_FALSE(silent->isFinished()) << silent->errorString().toStdString();

    platform::HttpTransfer::setAlsoWaitRealTime(false);
    advance(platform::HttpTransfer::kLowSpeedTime * 3, 0.5);
    EXPECT_TRUE(slow->isFinished());
    EXPECT_TRUE(silent->isFinished());
    delete slow;
    delete silent;
}
