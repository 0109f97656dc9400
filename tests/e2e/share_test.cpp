// Sharing a recorded show, whole program: record with a voice as the microphone, stop, then
// save the movie to the videos folder and mail it, with the messages, the rate prompt and the
// failure path, against the local stand-in of the maker's API host (for the grid's promotion).

#include "driverrun.h"
#include "ksx/ksxtestsupport.h"
#include "speech.h"
#include "support/mailfile.h"
#include "support/movieprobe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace driverrun;

namespace {

// A message that names the folder something was saved to: the folder on the next line, with a
// place to break after each separator (a zero-width space).
QString savedIn(const QString& message, const QString& folder)
{
    return message + "\n" + QDir::cleanPath(folder).replace("/", QString("/") + QChar(0x200B));
}

class ShareScene : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!speech::available()) {
            GTEST_SKIP() << "espeak-ng and sox are needed to make the voice (scripts/setup installs them)";
        }
        ASSERT_TRUE(api.isRunning());
        // A sentence 7 s into the show, for Quib to repeat while the show is recorded.
        mic = dir.filePath("mic.wav");
        const auto sentence = speech::speak(dir.path(), "sentence", "Good evening. Here is the news.", 7, 30);
        ASSERT_FALSE(sentence.empty());
        ASSERT_TRUE(WavSamples::write(mic, sentence));
    }

    DriverRun drive(const QString& script, const QString& out, const QStringList& extra = {})
    {
        return driverrun::drive(script, out,
                                api.hostOptions() + QStringList{"--audio-in", "wav:" + mic} + extra);
    }

    // Records about 12 s with speech, stops with the record button: the share menu is up.
    static QString recorded()
    {
        return "6.0 tap recordVideoButton\n"
               "18.3 tap recordVideoButton\n"
               "19.0 screenshot menu.png\n";
    }

    ksxtest::MakerApi api;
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
    // The words stay, and the folder the movie went to follows them.
    EXPECT_TRUE(traced(trace, "message-shown",
                       savedIn("Your video was saved to Photos.", out + "/home/Videos/Vellumcast")));
    EXPECT_TRUE(traced(trace, "alert-shown", "Please rate it on our website!"));
    // The export the menu started is traced as the driver's own: its progress, rising to the end,
    // then its outcome, all before the saved message; the mail's share finds the movie made.
    QStringList told;
    double last = -1;
    for (const Event& e : trace) {
        if (e.event == "export-progress") {
            EXPECT_GT(e.name.toDouble(), last) << e.name.toStdString();
            last = e.name.toDouble();
            if (told.isEmpty() || told.last() != "progress") {
                told << "progress";
            }
        } else if (e.event == "export" || (e.event == "message-shown" && e.name.startsWith("Your video"))) {
            told << e.event + " " + e.name.section('\n', 0, 0);
        }
    }
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(told.join(", ").toStdString(),
              "progress, export ok, message-shown Your video was saved to Photos., export ok");

    // The movie in the videos folder, as a player reads it.
    const QStringList movies = filesUnder(out + "/home/Videos", "*.mp4");
    ASSERT_EQ(movies.size(), 1);
    const auto probe = movieprobe::probe(movies[0]);
    ASSERT_TRUE(probe.opened);
    EXPECT_TRUE(probe.format.contains("mp4"));
    EXPECT_EQ(probe.videoCodec, "mpeg4");
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 480);
    EXPECT_DOUBLE_EQ(probe.frameRate, 10.0);
    EXPECT_EQ(probe.audioCodec, "aac");

    int library = 0;
    for (const QJsonObject& e : jsonLines(out + "/analytics.jsonl")) {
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
    EXPECT_EQ(MailFile::parameter(mail.parts[1].headers.value("content-disposition"), "filename"),
              "Vellumcast.mp4");
    const QString body = QString::fromUtf8(mail.parts[0].content);
    EXPECT_TRUE(body.startsWith(QStringLiteral("<p>Video size: %1 kB</p>").arg(movie.size() / 1024)))
        << body.toStdString();
    EXPECT_TRUE(body.contains("Get it free!")) << body.toStdString();
    EXPECT_TRUE(traced(trace, "message-shown",
                       savedIn("Mail was saved to drafts folder.", out + "/home/Documents/Outbox")));
    // "No thanks" counts as an answer: the prompt does not come back within the hour.
    EXPECT_EQ(select(trace, "alert-shown", 0, 1e9, {"Please rate it on our website!"}).size(), 1u);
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
    EXPECT_TRUE(opened[0].name.startsWith("http://127.0.0.1:")) << opened[0].name.toStdString();
    EXPECT_TRUE(opened[0].name.endsWith("/store/app?id=512730418&action=write-review"))
        << opened[0].name.toStdString();
    EXPECT_EQ(select(trace, "alert-shown", 0, 1e9, {"Please rate it on our website!"}).size(), 1u);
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
    // Said as it is, with the folder: the disk has room.
    const QString caches = out + "/home/Caches";
    const auto failed = select(trace, "alert-shown", 0, 1e9,
                               {"The video could not be made in " + caches +
                                "/ksxarc: cannot create the export "
                                "folders under " +
                                caches + " (Not a directory)."});
    EXPECT_EQ(failed.size(), 2u) << r.stdErr.toStdString();
    // The trace tells each export's failure and why, as the driver's own exports do.
    QStringList exports;
    for (const Event& e : select(trace, "export", 0, 1e9)) {
        exports << e.name;
    }
    const QString why = "failed: cannot create the export folders under " + caches + " (Not a directory)";
    EXPECT_EQ(exports.join('\n').toStdString(), QStringList(2, why).join('\n').toStdString());
    EXPECT_FALSE(traced(trace, "alert-shown",
                        "Please ensure you have enough space left on the device to make a video (20MB+)."));
    EXPECT_TRUE(filesUnder(out + "/home/Videos", "*").isEmpty());
    EXPECT_TRUE(filesUnder(out + "/home/Documents/Outbox", "*").isEmpty());
    // The menu came back after each alert.
    EXPECT_EQ(select(trace, "screen-shown", 20.5, 1e9, {"preshare"}).size(), 2u);
}
