#include "ads/resumabledownload.h"
#include "ksx/ksxtestsupport.h"
#include "platform/services/httptransfer.h"
#include "support/closedreadwarnings.h"
#include "support/filesizelimit.h"
#include "support/virtualtime.h"
#include "ziparchivetestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using ziptest::Recorder;
using ziptest::transfersEnded;

namespace {

// What the stand-in serves at /vads/<size>/...: byte i of every file.
QByteArray served(qint64 size)
{
    QByteArray out;
    for (qint64 i = 0; i < size; ++i) {
        out.append(static_cast<char>((i * 131 + i / 256 + 7) & 0xFF));
    }
    return out;
}

// On the virtual clock: a stalled transfer gives up only when the test moves time on.
class ResumableDownloadTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        ASSERT_TRUE(api.isRunning());
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("ksxvad/ad.zip");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("ksxvad")));
        // The length of the file at the moment "Done" arrives: it must be complete by then.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "resumableDownloadNotificationDone",
            [this](const platform::Notification&) { sizeAtDone = QFileInfo(path).size(); }, &item);
    }
    void TearDown() override
    {
        // A download lets itself go on the main thread once its transfer has ended, which may
        // be just after it said so.
        EXPECT_TRUE(ksxtest::waitUntil([] { return ResumableDownload::unfinishedCount() == 0; }));
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ResumableDownload::setFreeSpaceProbe({});
        VirtualTimeTest::TearDown();
    }

    [[nodiscard]] QString url(const QString& pathAndQuery) const
    {
        return "http://" + api.primary + pathAndQuery;
    }
    void writePartial(const QByteArray& data) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    [[nodiscard]] QByteArray content() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The Range and Accept-Encoding headers of the last archive request.
    [[nodiscard]] QStringList lastHeaders() const
    {
        return QString::fromUtf8(api.control(api.primary, "/__ctl/vads/last")).split('|');
    }

    void download(Recorder& recorder, const QString& address, int timeoutMs = 10000)
    {
        (new ResumableDownload(path, &item))->startDownloading(address);
        ASSERT_TRUE(ksxtest::waitUntil([&] { return recorder.ended(); }, timeoutMs));
        ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));
    }

    ksxtest::MakerApi api;
    QTemporaryDir dir;
    QString path;
    int item = 0;
    qint64 sizeAtDone = -1;
};

// Every way the server may answer a request for the whole or the rest of a file ends with the
// exact file: appended when the answer continues the partial file, rewritten from the first byte
// when it starts at 0, whatever was there before.
TEST_F(ResumableDownloadTest, AnswersEndWithTheExactFile)
{
    const QByteArray garbage(1000, '#');
    struct Case
    {
        const char* what;
        QByteArray partial;
        QString mode;
        QString range;
        // The status of a redirect from another address that the request goes to first.
        const char* redirect = nullptr;
    };
    const std::vector<Case> cases = {
        {"fresh, 206 from 0", {}, "", "bytes=0-"},
        {"fresh, 200", {}, "ignore_range", "bytes=0-"},
        {"resume, 206 of the rest", served(1000), "", "bytes=1000-"},
        {"resume, 200 ignoring the Range", garbage, "ignore_range", "bytes=1000-"},
        {"resume, 206 from 0 instead of the offset", garbage, "wrong_range", "bytes=1000-"},
        {"fresh, no length", {}, "chunked", "bytes=0-"},
        {"fresh, after a 302", {}, "", "bytes=0-", "302"},
        {"resume after a 307, 206 of the rest", served(1000), "", "bytes=1000-", "307"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (!c.partial.isEmpty()) {
            writePartial(c.partial);
        }
        sizeAtDone = -1;
        Recorder rec("resumableDownloadNotification", &item);
        const QString address = url("/vads/1500/ad.zip" + (c.mode.isEmpty() ? QString() : "?mode=" + c.mode));
        if (c.redirect) {
            api.rule(api.primary, "/moved.zip", {{"redirect", address}, {"status", c.redirect}});
        }
        download(rec, c.redirect ? url("/moved.zip") : address);

        EXPECT_EQ(rec.names().first(), "Start");
        EXPECT_EQ(rec.names().last(), "Done");
        EXPECT_TRUE(content() == served(1500)) << "size " << content().size();
        EXPECT_EQ(sizeAtDone, 1500) << "Done before the file was complete on disk";
        EXPECT_EQ(lastHeaders(), QStringList({c.range, "identity"}));
        if (c.mode != "chunked") {
            EXPECT_FLOAT_EQ(rec.progress().back(), 1.0f);
        }
    }
}

TEST_F(ResumableDownloadTest, CutConnectionKeepsThePartAndTheNextAttemptResumes)
{
    // Whether any of the cut answer arrives before the drop is up to the network; the part already
    // on disk must survive either way.
    writePartial(served(500));
    api.rule(api.primary, "/vads/3000/ad.zip", {{"cut_after", "1200"}});
    Recorder cut("resumableDownloadNotification", &item);
    download(cut, url("/vads/3000/ad.zip"));
    EXPECT_EQ(cut.names().last(), "Failed");
    EXPECT_TRUE(cut.last().isEmpty());
    const QByteArray part = content();
    ASSERT_GE(part.size(), 500);
    ASSERT_LE(part.size(), 1200);
    EXPECT_TRUE(part == served(part.size()));

    api.control(api.primary, "/__ctl/reset");
    Recorder rest("resumableDownloadNotification", &item);
    download(rest, url("/vads/3000/ad.zip"));
    EXPECT_EQ(rest.names().last(), "Done");
    EXPECT_EQ(lastHeaders().value(0), "bytes=" + QString::number(part.size()) + "-");
    EXPECT_TRUE(content() == served(3000));
}

TEST_F(ResumableDownloadTest, FailuresKeepOrDeleteThePartialFile)
{
    struct Case
    {
        const char* what;
        QByteArray partial;
        QString address; // relative to the stand-in, or a whole address
        qint64 freeSpace;
        bool kept;
        bool noSpaceText;
    };
    const std::vector<Case> cases = {
        {"404", served(100), "/vads/none/ad.zip", -1, false, false},
        {"416: the partial file is already longer", served(1600), "/vads/1500/ad.zip", -1, false, false},
        {"less free space than the answer", served(100), "/vads/1500/ad.zip", 1000, true, true},
        {"no server at all", served(100), "http://127.0.0.1:1/vads/1500/ad.zip", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePartial(c.partial);
        ResumableDownload::setFreeSpaceProbe([&](const QString&) { return c.freeSpace; });
        Recorder rec("resumableDownloadNotification", &item);
        download(rec, c.address.startsWith("http") ? c.address : url(c.address));

        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_EQ(QFile::exists(path), c.kept);
        if (c.kept) {
            EXPECT_TRUE(content() == c.partial);
        }
        EXPECT_EQ(rec.last().value("error").toString(),
                  c.noSpaceText ? QString("No free space left on device.") : QString());
    }
}

TEST_F(ResumableDownloadTest, UncreatableFileFails)
{
    path = dir.filePath("missing-folder/ad.zip");
    Recorder rec("resumableDownloadNotification", &item);
    download(rec, url("/vads/100/ad.zip"));
    EXPECT_EQ(rec.names(), QStringList({"Start", "Failed"}));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ResumableDownloadTest, CancelDeletesTheFileAndPostsNothing)
{
    writePartial(served(100));
    Recorder rec("resumableDownloadNotification", &item);
    (new ResumableDownload(path, &item))->startDownloading(url("/vads/4000000/ad.zip"));
    platform::NotificationCenter::defaultCenter().post("ksxcanceldownloadorextract", &item, &item);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return !QFile::exists(path); }));
    ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));
    EXPECT_FALSE(rec.ended());
}

// Answers that never end, with or without a length, on a roomy disk and on a small one: the
// transfer stops at the ceiling or at the reserve, and the file is gone afterwards, so that the
// disk has room again for the program's own files.
TEST_F(ResumableDownloadTest, EndlessAnswersStopAtTheCeilingOrTheReserveAndLeaveNothing)
{
    // However the download ends, it never writes more than this.
    const FileSizeLimit safety(2 * ResumableDownload::kMaxBytes);
    struct Case
    {
        const char* what;
        QList<QPair<QString, QString>> rule;
        qint64 diskRoom; // bytes the disk takes above the reserve; -1: a roomy disk
        bool noSpaceText;
    };
    const std::vector<Case> cases = {
        {"chunked", {{"status", "200"}, {"endless", "1"}}, -1, false},
        {"close-delimited", {{"status", "200"}, {"endless", "close"}}, -1, false},
        {"a length beyond the ceiling", {{"status", "200"}, {"announce_length", "100000000"}}, -1, false},
        {"chunked on a small disk", {{"status", "200"}, {"endless", "1"}}, 4 << 20, true},
        {"close-delimited on a small disk", {{"status", "200"}, {"endless", "close"}}, 4 << 20, true},
        {"chunked after a redirect", {{"redirect", "/flood.zip"}, {"status", "302"}}, -1, false},
        {"chunked after a redirect, on a small disk",
         {{"redirect", "/flood.zip"}, {"status", "301"}},
         4 << 20,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        api.control(api.primary, "/__ctl/reset");
        api.rule(api.primary, "/vads/1500/ad.zip", c.rule);
        api.rule(api.primary, "/flood.zip", {{"status", "200"}, {"endless", "1"}});
        qint64 largest = 0;
        ResumableDownload::setFreeSpaceProbe([&](const QString& p) -> qint64 {
            const qint64 size = QFileInfo(p).size();
            largest = std::max(largest, size);
            return c.diskRoom < 0 ? -1 : ResumableDownload::kFreeSpaceReserve + c.diskRoom - size;
        });
        Recorder rec("resumableDownloadNotification", &item);
        download(rec, url("/vads/1500/ad.zip"), 60000);

        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_FALSE(QFile::exists(path)) << "left behind: " << QFileInfo(path).size() << " bytes";
        EXPECT_LE(largest, c.diskRoom < 0 ? ResumableDownload::kMaxBytes : c.diskRoom);
        EXPECT_EQ(rec.last().value("error").toString(),
                  c.noSpaceText ? QString("No free space left on device.") : QString());
    }
}

// A disk that refuses more data (the file-size limit stands in for it) mid-answer: the part
// written goes too.
TEST_F(ResumableDownloadTest, DiskRefusingDataMidAnswerRemovesTheFile)
{
    api.rule(api.primary, "/vads/1500/ad.zip", {{"status", "200"}, {"endless", "1"}});
    const FileSizeLimit smallDisk(1 << 20);
    Recorder rec("resumableDownloadNotification", &item);
    download(rec, url("/vads/1500/ad.zip"), 60000);
    EXPECT_EQ(rec.names().last(), "Failed");
    EXPECT_EQ(rec.last().value("error").toString(), "No free space left on device.");
    EXPECT_FALSE(QFile::exists(path));
}

// A server that sends some bytes and then nothing: the transfer gives up once nothing has come
// for the stall time, keeps what arrived for the next attempt, and leaves no empty file.
TEST_F(ResumableDownloadTest, StalledTransferGivesUpAndKeepsWhatArrived)
{
    const struct
    {
        const char* what;
        QList<QPair<QString, QString>> rule;
        int sent;
    } cases[] = {
        {"after 1000 bytes", {{"stall_after", "1000"}}, 1000},
        {"after the headers", {{"stall_after", "0"}}, 0},
        {"before the headers", {{"delay_ms", "600000"}}, 0},
    };
    const ClosedReadWarnings warnings;
    for (const auto& [what, rule, sent] : cases) {
        SCOPED_TRACE(what);
        QFile::remove(path);
        api.control(api.primary, "/__ctl/reset");
        api.rule(api.primary, "/vads/3000/ad.zip", rule);
        Recorder rec("resumableDownloadNotification", &item);
        (new ResumableDownload(path, &item))->startDownloading(url("/vads/3000/ad.zip"));
        // The bytes on disk are what the download handled: the server sends nothing more.
        ASSERT_TRUE(
            ksxtest::waitUntil([&] { return QFileInfo(path).size() == sent && api.hits(api.primary) > 0; }));

        // The stall is timed on the virtual clock alone: what is due has run when advance returns.
        advance(ResumableDownload::kStallSeconds - 1, 0.5);
        EXPECT_FALSE(rec.ended()) << "gave up before the stall time";
        advance(2, 0.5);
        ASSERT_TRUE(ksxtest::waitUntil([&] { return rec.ended(); }));
        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_TRUE(rec.last().isEmpty());
        EXPECT_EQ(QFile::exists(path), sent > 0);
        EXPECT_TRUE(content() == served(sent));
        // The aborted reply is not read once it is closed.
        ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));
        const QStringList warned = ClosedReadWarnings::taken();
        EXPECT_TRUE(warned.isEmpty()) << warned.join('\n').toStdString();
    }
}

// A server that sends a byte a second: the download's own thread keeps the program's speed rule
// on the program's clock, gives up after its window, and keeps what arrived for the next attempt.
TEST_F(ResumableDownloadTest, TricklingTransferGivesUpAndKeepsWhatArrived)
{
    Recorder rec("resumableDownloadNotification", &item);
    (new ResumableDownload(path, &item))->startDownloading(url("/slow/ad.zip"));
    ASSERT_TRUE(ksxtest::waitUntil([&] { return QFileInfo(path).size() > 0; }));

    advance(platform::HttpTransfer::kLowSpeedTime - 1, 0.5);
    EXPECT_FALSE(rec.ended()) << "gave up before the speed window was over";
    advance(2, 0.5);
    ASSERT_TRUE(ksxtest::waitUntil([&] { return rec.ended(); }));
    EXPECT_EQ(rec.names().last(), "Failed");
    const QByteArray kept = content();
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept, QByteArray(kept.size(), 'x'));
    ASSERT_TRUE(ksxtest::waitUntil(transfersEnded));
    EXPECT_TRUE(ksxtest::waitUntil([&] { return api.control(api.primary, "/__ctl/slow-open") == "0"; }));
}

// Addresses that are not the web, or that no server answers: nothing is fetched from them and
// no empty file is left.
TEST_F(ResumableDownloadTest, UnfetchableAddressesLeaveNoFile)
{
    const QStringList addresses = {
        "file:///etc/hostname",
        "ftp://127.0.0.1:" + QString::number(ksxtest::refusedPort()) + "/ad.zip",
        "http://127.0.0.1:" + QString::number(ksxtest::refusedPort()) + "/vads/100/ad.zip",
        "http:///vads/100/ad.zip",
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        QFile::remove(path);
        Recorder rec("resumableDownloadNotification", &item);
        download(rec, address);
        EXPECT_EQ(rec.names().last(), "Failed");
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
