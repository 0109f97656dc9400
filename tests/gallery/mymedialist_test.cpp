/*
 * Tests the liked-video list and its per-video report rows. updateMedia with like, dislike and
 * report flags moves a video in or out of myList and sets the row's thumbs, dirty and flag state.
 * Rows are archived to a file that a relaunch reloads, and MediaReport builds signed uploads that
 * are posted to a local test server. Saves happen either at once or after a delay run on the
 * virtual scheduler. Upload tests follow one order: point the hosts at the server, change rows,
 * call sendData, then wait for uploadFinished, which carries the HTTP status or 0 when nothing
 * answered.
 */
#include "gallerytestsupport.h"

#include "ksx/ksxhttpproxyhelper.h"
#include "ksx/ksxurlutils.h"
#include "support/peakmemory.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace gallerytest;

namespace {

class MyMediaListTest : public ::testing::Test
{
  protected:
    // video builds a MediaInfo from the grid item with that id. row returns the report row for an
    // id, or null when there is none, which is why row("c") is asserted before it is used.
    MediaInfoPtr video(const QString& id) { return MediaInfo::fromGridItem(item(id)); }
    std::shared_ptr<MediaReportRow> row(const QString& id) { return env.mine().mediaReport().rowFor(id); }

    GalleryEnvironment env;
};

TEST_F(MyMediaListTest, RatingsMoveVideosInAndOutOfTheList)
{
    // Counts "mediaThumbed" notifications: the two first likes, the repeated like and the dislike
    // of a make 4; the dislike of c makes 5; the report of b adds none.
    ksxtest::NotificationCounter thumbed("mediaThumbed");
    const auto a = video("a");
    // The three flags are thumb up, thumb down and report, in that order, as the later calls show.
    env.mine().updateMedia(a, true, false, false);
    env.mine().updateMedia(video("b"), true, false, false);
    // Each like puts its video at the front, so b, liked last, comes first.
    EXPECT_EQ(ids(*env.mine().myList()), (QStringList{"b", "a"})) << "newest first";

    // Liked twice: listed once, unsent again.
    row("a")->updateSentData();
    env.mine().updateMedia(a, true, false, false);
    EXPECT_EQ(ids(*env.mine().myList()), (QStringList{"b", "a"}));
    EXPECT_TRUE(row("a")->dirty());

    // Liked, then disliked: the dislike wins and the video leaves the list.
    env.mine().updateMedia(a, false, true, false);
    EXPECT_TRUE(row("a")->thumbDown());
    EXPECT_FALSE(row("a")->thumbUp());
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"b"});
    EXPECT_EQ(thumbed.count, 4);

    // A dislike of a video not in the list still leaves a row.
    env.mine().updateMedia(video("c"), false, true, false);
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"b"});
    ASSERT_TRUE(row("c"));
    EXPECT_TRUE(row("c")->thumbDown());

    // A report keeps the thumbs, flags the row and takes the video out.
    env.mine().updateMedia(video("b"), false, false, true);
    EXPECT_TRUE(row("b")->flag());
    EXPECT_TRUE(row("b")->thumbUp());
    EXPECT_TRUE(env.mine().myList()->isEmpty());
    // flaggedMedia is a set of video ids kept beside the rows, and it is checked again after a
    // relaunch.
    EXPECT_TRUE(env.mine().mediaReport().flaggedMedia().contains("b"));
    EXPECT_EQ(thumbed.count, 5) << "a report is not a thumb";
}

TEST_F(MyMediaListTest, StoredFlagBitsDecode)
{
    struct Case
    {
        int bits;
        bool up, down, dirty, flag;
    };
    // Each case maps the stored "f" integer to the four flags. Read together, the cases give 2 for
    // up, 1 for down, 4 for dirty and 8 for flag, and 0x70 shows that higher bits set none of
    // them.
    const std::vector<Case> cases = {
        {6, true, false, true, false},      {9, false, true, false, true}, {0, false, false, false, false},
        {3, true, false, false, false}, // both thumbs stored: up wins, as when set
        {0x70, false, false, false, false},
    };
    for (const Case& c : cases) {
        // unarchive reads "videoid" and "f" from a map and returns null when "videoid" is missing,
        // as the last check shows.
        const auto decoded = MediaReportRow::unarchive({{"videoid", "v"}, {"f", c.bits}});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->thumbUp(), c.up) << c.bits;
        EXPECT_EQ(decoded->thumbDown(), c.down) << c.bits;
        EXPECT_EQ(decoded->dirty(), c.dirty) << c.bits;
        EXPECT_EQ(decoded->flag(), c.flag) << c.bits;
    }
    EXPECT_FALSE(MediaReportRow::unarchive({{"f", 6}})) << "a row without a video";
}

TEST_F(MyMediaListTest, ArchiveSurvivesARelaunchAndBadFilesStartEmpty)
{
    // kept is liked and bad is only reported. After the save and relaunch, kept is listed and
    // still dirty because it was never sent, and bad stays flagged without being listed.
    env.mine().updateMedia(video("kept"), true, false, false);
    env.mine().updateMedia(video("bad"), false, false, true);
    ASSERT_TRUE(MyMediaList::save(env.mine()));
    env.relaunch();
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"kept"});
    EXPECT_TRUE(row("kept")->thumbUp());
    EXPECT_TRUE(row("kept")->dirty());
    EXPECT_TRUE(env.mine().mediaReport().flaggedMedia().contains("bad"));

    // Three unreadable files: text that is not a plist, an empty file, and a plist whose root is
    // an array. Each must load as an empty list with no rows rather than fail.
    for (const QByteArray& junk : {QByteArray("not a plist"), QByteArray(),
                                   QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>")}) {
        QFile file(MyMediaList::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(junk);
        file.close();
        env.relaunch();
        EXPECT_TRUE(env.mine().myList()->isEmpty());
        EXPECT_TRUE(env.mine().mediaReport().mediaReportRows().isEmpty());
    }
}

TEST_F(MyMediaListTest, DuplicateStoredRowsCollapseIntoTheLastOne)
{
    MediaReport report;
    // Rows v, w, v: the later v replaces the earlier one and ends up after w. That leaves two
    // rows, with v holding only thumb down and not dirty.
    report.unarchive(
        {{"mr", QVariantList{QVariantMap{{"videoid", "v"}, {"f", 6}}, QVariantMap{{"videoid", "w"}, {"f", 0}},
                             QVariantMap{{"videoid", "v"}, {"f", 1}}}}});
    ASSERT_EQ(report.mediaReportRows().size(), 2);
    EXPECT_EQ(report.rowFor("v"), report.mediaReportRows().last());
    EXPECT_TRUE(report.rowFor("v")->thumbDown());
    EXPECT_FALSE(report.rowFor("v")->dirty()) << "the stale unsent row is gone";
}

TEST_F(MyMediaListTest, DelayedSaveWritesOnceAfterTheLastCall)
{
    const QString path = MyMediaList::filePath();
    // The second call, 0.5 s after the first, restarts a one-second wait. At 0.99 s after it there
    // is still no file, and at 1.01 s there is one. Without the restart the file would already
    // exist at the first check, 1.49 s after the first call.
    env.mine().saveMyListWithDelay();
    env.virtualScheduler.advance(0.5);
    env.mine().updateMedia(video("late"), true, false, false);
    env.mine().saveMyListWithDelay();
    env.virtualScheduler.advance(0.99);
    EXPECT_FALSE(QFile::exists(path));
    env.virtualScheduler.advance(0.02);
    ASSERT_TRUE(QFile::exists(path));
    env.relaunch();
    EXPECT_EQ(ids(*env.mine().myList()), QStringList{"late"});

    // A direct save supersedes a pending one.
    QFile::remove(path);
    env.mine().saveMyListWithDelay();
    // The file is removed right after the direct save and two more seconds pass. Because no file
    // reappears, the save cancelled the pending timer.
    ASSERT_TRUE(MyMediaList::save(env.mine()));
    QFile::remove(path);
    env.virtualScheduler.advance(2.0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(MediaReportSigningTest, MatchesTheServersVector)
{
    platform::ScopedShared<KsxHttpProxyHelper> proxy;
    // setHosts takes the primary host, then the fallback; the upload URL is built on the primary.
    KsxHttpProxyHelper::setHosts("api.test", "fallback.test");
    auto row = std::make_shared<MediaReportRow>("abc");
    row->setThumbUp(true, false);
    // makeUpload takes the rows, a device id and a millisecond timestamp. It returns a JSON body
    // with 0 or 1 per field, and a URL carrying sig, timestamp and did in its query. Fixed inputs
    // give a fixed signature, which is compared here.
    const auto upload =
        MediaReport::makeUpload({row}, "0123456789abcdef0123456789abcdef01234567", 1700000000000);
    EXPECT_EQ(upload.body, R"({"eventReports":[{"videoId":"abc","up":1,"down":0,"flag":0}]})");
    EXPECT_TRUE(upload.url.startsWith("http://api.test/rest/Chumline/v1/video/report-event/YouTube/?"));
    EXPECT_TRUE(upload.url.contains("sig=d79c544173a1a683a02019852e2d8c20e0ccd9f6"));
    EXPECT_TRUE(upload.url.contains("timestamp=1700000000000"));
    EXPECT_TRUE(upload.url.contains("did=0123456789abcdef0123456789abcdef01234567"));

    // A quote in an id is escaped in the body, and the signature still covers those bytes.
    auto odd = std::make_shared<MediaReportRow>("a\"b");
    odd->setFlagged();
    // Any device id and timestamp will do here, since only the body is checked.
    const auto escaped = MediaReport::makeUpload({odd}, "d", 1);
    EXPECT_EQ(escaped.body, R"({"eventReports":[{"videoId":"a\"b","up":0,"down":0,"flag":1}]})");
}

// Against the stand-in server, which checks the signature of what it receives.
class MediaReportUploadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // Both hosts point at the local server, so each test can tell primary from fallback hits.
        KsxHttpProxyHelper::setHosts(server.primary, server.fallback);
    }
    // The server's status, 0 for no answer.
    int upload(MediaReport& report)
    {
        bool done = false;
        int status = -1;
        // Connected before sendData, so a finish signalled inside that call is still seen.
        const auto connection = QObject::connect(&report, &MediaReport::uploadFinished, [&](int s) {
            done = true;
            status = s;
        });
        report.sendData();
        EXPECT_TRUE(ksxtest::waitUntil([&] { return done; }));
        // The lambda holds references to done and status, which die when this returns.
        // Disconnecting keeps a later signal from the same report from writing to them.
        QObject::disconnect(connection);
        return status;
    }

    GalleryEnvironment env{false};
    ksxtest::MakerApi server;
    const QString reportPath = "/rest/Chumline/v1/video/report-event/YouTube/";
};

TEST_F(MediaReportUploadTest, SignedRowsReachTheServerAndAreMarkedSent)
{
    MediaReport report;
    report.updateMedia("v1", true, false, false);
    report.updateMedia("v2", false, false, true);
    // "seen" has no thumb or flag, so it is left out of the body, yet the loop below finds it not
    // dirty like the other two.
    report.updateMedia("seen", false, false, false);
    EXPECT_EQ(upload(report), 200) << "the server checked the signature";
    const QJsonArray requests = server.requests(server.primary);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["method"].toString(), "POST");
    EXPECT_EQ(requests[0]["path"].toString(), reportPath);
    EXPECT_EQ(
        requests[0]["body"].toString(),
        R"({"eventReports":[{"videoId":"v1","up":1,"down":0,"flag":0},{"videoId":"v2","up":0,"down":0,"flag":1}]})");
    for (const auto& row : report.mediaReportRows())
        EXPECT_FALSE(row->dirty()) << row->videoId().toStdString();

    // With every row sent, sendData starts no request, so the server's hit count stays at one.
    report.sendData();
    EXPECT_FALSE(report.isUploading()) << "nothing unsent, nothing sent";
    EXPECT_EQ(server.hits(server.primary, reportPath), 1);
}

TEST_F(MediaReportUploadTest, AnyAnswerMarksSentButNoAnswerKeepsTheRows)
{
    MediaReport report;
    report.updateMedia("v1", false, true, false);
    // A 500 answer still counts as delivered and clears dirty.
    server.rule(server.primary, reportPath, {{"status", "500"}});
    EXPECT_EQ(upload(report), 500);
    EXPECT_FALSE(report.rowFor("v1")->dirty());

    report.updateMedia("v1", true, false, false);
    // The primary now points at a port that refuses connections, and the status of 0 shows that
    // the fallback was not tried in its place, so v1 stays unsent.
    KsxHttpProxyHelper::setHosts("127.0.0.1:" + QString::number(ksxtest::refusedPort()), server.fallback);
    EXPECT_EQ(upload(report), 0);
    EXPECT_TRUE(report.rowFor("v1")->dirty());
}

TEST_F(MediaReportUploadTest, ARowChangedDuringTheUploadStaysUnsent)
{
    MediaReport report;
    report.updateMedia("v1", true, false, false);
    report.updateMedia("v2", true, false, false);
    // The 300 ms delay keeps the request in flight while v2 changes and v3 is created. Only v1,
    // unchanged since the body was built, is marked sent.
    server.rule(server.primary, reportPath, {{"delay_ms", "300"}});
    bool done = false;
    QObject::connect(&report, &MediaReport::uploadFinished, [&](int) { done = true; });
    report.sendData();
    report.updateMedia("v2", false, true, false);
    report.updateMedia("v3", false, false, true);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return done; }));
    EXPECT_FALSE(report.rowFor("v1")->dirty());
    EXPECT_TRUE(report.rowFor("v2")->dirty());
    EXPECT_TRUE(report.rowFor("v3")->dirty());
}

TEST_F(MediaReportUploadTest, TheFallbackHostGetsTheUploadWhileItIsActive)
{
    // While the fallback is active, the request goes only to the fallback host.
    KsxHttpProxyHelper::setProxyFallbackActive(true);
    MediaReport report;
    report.updateMedia("v1", true, false, false);
    EXPECT_EQ(upload(report), 200);
    EXPECT_EQ(server.hits(server.fallback, reportPath), 1);
    EXPECT_EQ(server.hits(server.primary, reportPath), 0);
}

TEST_F(MediaReportUploadTest, TheServerRefusesABadSignature)
{
    // A request built by hand with sig=0000, bypassing MediaReport, must get 403. That is what
    // makes the 200 answers above show that the signatures were checked.
    const QByteArray body = R"({"eventReports":[]})";
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.url(server.primary, reportPath + "?timestamp=1&did=d&sig=0000")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = network.post(request, body);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    reply->deleteLater();
}

} // namespace

// The report sent on by a redirect: to a good answer it is answered from there and its rows are
// sent; to an answer without end, taken while the program is busy elsewhere, the server is held
// back and the process does not grow.
TEST_F(MediaReportUploadTest, ARedirectedReportIsAnsweredFromThereAndAnEndlessOneStaysBounded)
{
    constexpr qint64 kMB = 1024 * 1024;
    MediaReport report;
    report.updateMedia("v1", true, false, false);
    // A 307 sends the POST to the fallback's /taken. The method must stay POST, as checked below,
    // and the row counts as sent from the answer found there.
    server.rule(server.primary, reportPath,
                {{"redirect", server.url(server.fallback, "/taken")}, {"status", "307"}});
    server.rule(server.fallback, "/taken", {{"body", "ok"}});
    EXPECT_EQ(upload(report), 200);
    EXPECT_FALSE(report.rowFor("v1")->dirty());
    EXPECT_EQ(server.requests(server.fallback)[0].toObject()["method"].toString(), "POST");

    report.updateMedia("v1", false, true, false);
    // Now /taken streams a body without end, and endlessBytes asks the server how much of it has
    // gone out.
    server.rule(server.fallback, "/taken", {{"endless", "1"}});
    const auto endlessBytes = [this] {
        return server.control(server.fallback, "/__ctl/endless-bytes").toLongLong();
    };
    bool done = false;
    QObject::connect(&report, &MediaReport::uploadFinished, [&](int) { done = true; });
    // The peak measure is reset here so that only growth from this upload counts.
    ASSERT_TRUE(peakmemory::reset());
    const qint64 before = peakmemory::peak();
    report.sendData();
    // Waits until the upload has finished or the server has begun streaming.
    ASSERT_TRUE(ksxtest::waitUntil([&] { return done || endlessBytes() > 0; }));
    // Keeps the main thread busy while the server sends, with 512 MB given as the amount, and
    // returns the bytes sent. Staying under 64 MB shows that the server was held back.
    const qint64 sent = peakmemory::holdMainThreadWhileSending(endlessBytes, 512 * kMB);
    // Uses a longer wait limit than the other waits in this file, for the endless answer to end.
    ASSERT_TRUE(ksxtest::waitUntil([&] { return done; }, 20000));
    EXPECT_LT(sent, 64 * kMB);
    // Growth is bounded by allowedGrowth, which takes 40 MB and the bytes actually sent.
    EXPECT_LT(peakmemory::peak() - before, peakmemory::allowedGrowth(40 * kMB, sent));
}
