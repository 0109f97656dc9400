// Sharing a recorded show, whole program: record with a voice as the microphone, stop, then
// save the movie to the videos folder and mail it, with the messages, the rate prompt and the
// failure path, against the local stand-in of the maker's API host (for the grid's promotion).

#include "driverrun.h"
#include "support/mailfile.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

struct MakerApi
{
    QProcess process;
    QStringList hosts;

    bool start()
    {
        process.start(QStringLiteral(VELLUMCAST_BIN_DIR "/maker-api"),
                      {"--listen", "127.0.0.1:0", "--fallback-listen", "127.0.0.1:0"});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000)) {
            return false;
        }
        const QStringList words = QString::fromUtf8(process.readLine()).split(' ', Qt::SkipEmptyParts);
        if (words.size() < 5) {
            return false;
        }
        hosts = {"--api-host", words[2].trimmed(), "--fallback-host", words[4].trimmed()};
        return true;
    }
    ~MakerApi()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return false;
    }
    if (out) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

QStringList filesUnder(const QString& dir, const QString& pattern)
{
    QStringList out;
    QDirIterator it(dir, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << it.next();
    }
    return out;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QJsonObject> analytics(const QString& path)
{
    QList<QJsonObject> out;
    for (const QByteArray& line : readBytes(path).split('\n')) {
        if (!line.trimmed().isEmpty()) {
            out << QJsonDocument::fromJson(line).object();
        }
    }
    return out;
}

bool traced(const std::vector<Event>& trace, const QString& event, const QString& name)
{
    return firstAfter(trace, event, 0, {name}).has_value();
}

class ShareScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty() || QStandardPaths::findExecutable("sox").isEmpty()) {
            GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
        }
        ASSERT_TRUE(api.start());
        // A sentence 7 s into the show, for Quib to repeat while the show is recorded.
        mic = dir.filePath("mic.wav");
        ASSERT_TRUE(run("espeak-ng", {"-w", dir.filePath("raw.wav"), "Good evening. Here is the news."}));
        ASSERT_TRUE(run("sox", {dir.filePath("raw.wav"), "-r", "22050", "-c", "1", "-b", "16", mic, "pad", "7", "30"}));
    }

    DriverRun drive(const QString& script, const QString& out, const QStringList& extra = {})
    {
        return driverrun::drive(script, out, api.hosts + QStringList{"--audio-in", "wav:" + mic} + extra);
    }

    // Records about 12 s with speech, stops with the record button: the share menu is up.
    static QString recorded()
    {
        return "6.0 tap recordVideoButton\n"
               "18.3 tap recordVideoButton\n"
               "19.0 screenshot menu.png\n";
    }

    MakerApi api;
    QTemporaryDir dir;
    QString mic;
};

} // namespace

TEST_F(ShareScene, TheMovieGoesToTheVideosFolderThenTheRatePromptThenTheMenu)
{
    const QString out = dir.filePath("photos");
    const auto r = drive(recorded() + "20.0 tap btnSharePhotos\n"
                                      "20.1 screenshot saved.png\n"
                                      "21.0 tap shareMessageClose\n"
                                      "22.0 tap alertButton0\n"
                                      "23.0 tap btnShareMail\n"
                                      "24.0 tap shareMessageClose\n"
                                      "25.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    EXPECT_TRUE(traced(trace, "view-shown", "convertingVideoView"));
    EXPECT_TRUE(traced(trace, "message-shown", "Your video was saved to Photos."));
    EXPECT_TRUE(traced(trace, "alert-shown", "Please rate it in the App Store!"));

    // The movie in the videos folder, as a player reads it.
    const QStringList movies = filesUnder(out + "/home/Videos", "*.mp4");
    ASSERT_EQ(movies.size(), 1);
    QByteArray probe;
    ASSERT_TRUE(run("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", movies[0]}, &probe));
    const QJsonObject info = QJsonDocument::fromJson(probe).object();
    EXPECT_TRUE(info["format"].toObject()["format_name"].toString().contains("mp4"));
    bool video = false;
    bool audio = false;
    for (const auto& s : info["streams"].toArray()) {
        const QJsonObject stream = s.toObject();
        if (stream["codec_type"] == "video") {
            video = true;
            EXPECT_EQ(stream["codec_name"].toString(), "mpeg4");
            EXPECT_EQ(stream["width"].toInt(), 640);
            EXPECT_EQ(stream["height"].toInt(), 480);
            EXPECT_EQ(stream["r_frame_rate"].toString(), "10/1");
        } else if (stream["codec_type"] == "audio") {
            audio = true;
            EXPECT_EQ(stream["codec_name"].toString(), "aac");
        }
    }
    EXPECT_TRUE(video && audio);

    int library = 0;
    for (const QJsonObject& e : analytics(out + "/analytics.jsonl")) {
        if (e["event"] == "ShareMenuCompleted" && e["args"].toObject() == QJsonObject{{"video", "library"}}) {
            ++library;
        }
    }
    EXPECT_EQ(library, 1);

    // The mail: the same movie, byte for byte, with its size and the grid's promotion.
    const QStringList mails = filesUnder(out + "/home/Documents/Outbox", "*.eml");
    ASSERT_EQ(mails.size(), 1);
    const MailFile mail = MailFile::read(mails[0]);
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.decodedHeader("Subject"), "Vellumcast video");
    ASSERT_EQ(mail.parts.size(), 2);
    const QByteArray movie = readBytes(movies[0]);
    EXPECT_EQ(mail.parts[1].content, movie);
    EXPECT_EQ(MailFile::parameter(mail.parts[1].headers.value("content-disposition"), "filename"), "Vellumcast.mp4");
    const QString body = QString::fromUtf8(mail.parts[0].content);
    EXPECT_TRUE(body.startsWith(QStringLiteral("<p>Video size: %1 kB</p>").arg(movie.size() / 1024)))
        << body.toStdString();
    EXPECT_TRUE(body.contains("Get it free!")) << body.toStdString();
    EXPECT_TRUE(traced(trace, "message-shown", "Mail was saved to drafts folder."));
    // "No thanks" counts as an answer: the prompt does not come back within the hour.
    EXPECT_EQ(select(trace, "alert-shown", 0, 1e9, {"Please rate it in the App Store!"}).size(), 1u);
}

TEST_F(ShareScene, RateItOpensTheReviewPageAndTheNextSaveDoesNotAsk)
{
    const QString out = dir.filePath("rate");
    const auto r = drive(recorded() + "20.0 tap btnSharePhotos\n"
                                      "21.0 tap shareMessageClose\n"
                                      "22.0 tap alertButton1\n"
                                      "23.0 tap btnSharePhotos\n"
                                      "24.0 tap shareMessageClose\n"
                                      "25.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto opened = select(trace, "url-opened", 0, 1e9);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].name.startsWith("itms-apps://"));
    EXPECT_TRUE(opened[0].name.contains("viewContentsUserReviews?type=Purple+Software&id="));
    EXPECT_EQ(select(trace, "alert-shown", 0, 1e9, {"Please rate it in the App Store!"}).size(), 1u);
    EXPECT_EQ(filesUnder(out + "/home/Videos", "*.mp4").size(), 2u);
}

TEST_F(ShareScene, AFailedExportIsToldAndLeavesNothingBehind)
{
    const QString out = dir.filePath("failed");
    // The export's folders cannot be made: a plain file stands where the Caches folder goes.
    QDir().mkpath(out + "/home");
    QFile blocker(out + "/home/Caches");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto r = drive(recorded() + "20.0 tap btnSharePhotos\n"
                                      "21.0 tap alertButton0\n"
                                      "22.0 tap btnShareMail\n"
                                      "23.0 tap alertButton0\n"
                                      "24.0 screenshot menu-again.png\n"
                                      "25.0 quit\n",
                         out);
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    const auto failed = select(trace, "alert-shown", 0, 1e9,
                               {"Please ensure you have enough space left on the device to make a video (20MB+)."});
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_TRUE(filesUnder(out + "/home/Videos", "*").isEmpty());
    EXPECT_TRUE(filesUnder(out + "/home/Documents/Outbox", "*").isEmpty());
    // The menu came back after each alert.
    EXPECT_EQ(select(trace, "screen-shown", 20.5, 1e9, {"preshare"}).size(), 2u);
}
