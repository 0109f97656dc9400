#include "ads/resumabledownload.h"
#include "ksx/ksxtestsupport.h"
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

class ResumableDownloadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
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
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ResumableDownload::setFreeSpaceProbe({});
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

    void download(Recorder& recorder, const QString& address)
    {
        (new ResumableDownload(path, &item))->startDownloading(address);
        ASSERT_TRUE(ksxtest::waitUntil([&] { return recorder.ended(); }));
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
    };
    const std::vector<Case> cases = {
        {"fresh, 206 from 0", {}, "", "bytes=0-"},
        {"fresh, 200", {}, "ignore_range", "bytes=0-"},
        {"resume, 206 of the rest", served(1000), "", "bytes=1000-"},
        {"resume, 200 ignoring the Range", garbage, "ignore_range", "bytes=1000-"},
        {"resume, 206 from 0 instead of the offset", garbage, "wrong_range", "bytes=1000-"},
        {"fresh, no length", {}, "chunked", "bytes=0-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (!c.partial.isEmpty()) {
            writePartial(c.partial);
        }
        sizeAtDone = -1;
        Recorder rec("resumableDownloadNotification", &item);
        download(rec, url("/vads/1500/ad.zip" + (c.mode.isEmpty() ? QString() : "?mode=" + c.mode)));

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

} // namespace
