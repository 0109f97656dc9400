// The user's own video, whole program: the user-video button opens the file dialog, a chosen
// movie is cut behind the overlay into the TV's frames, and a file that is not a movie gives an
// alert and changes nothing.

#include "driverrun.h"
#include "support/testclip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace driverrun;

namespace {

// Each test gets its own temporary directory; out() is the driver's output inside it, and frames()
// is where the cut TV frames land under the program's home.
class UserVideoScene : public ::testing::Test
{
  protected:
    // The libav log level is process-wide and set once for the suite, so decoding the test clips
    // and the text file prints nothing.
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    QString out() const { return dir.path() + "/out"; }
    QString frames() const { return out() + "/home/Caches/movie"; }
    QTemporaryDir dir;
};

TEST_F(UserVideoScene, CancelAndANonMovieLeaveTheDeskAsItWas)
{
    // Text content under a movie's name, with a space in the path: the program has to reject the
    // file by what it holds.
    const QString letter = dir.path() + "/a letter.mp4";
    QFile f(letter);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie at all");
    f.close();
    // The alert at 7 is dismissed first, then the dialog is opened and cancelled, then opened
    // again and the text file picked.
    const DriverRun run = drive(QStringLiteral("7 tap alertButton0\n"
                                               "8 press btnOpenGallery\n"
                                               "9 cancel-file\n"
                                               "12 press btnOpenGallery\n"
                                               "13 pick-file %1\n"
                                               "15 quit\n")
                                    .arg(letter),
                                out());
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto events = readTrace(out() + "/trace.jsonl");
    // Two in each count: the cancelled opening and the rejected pick each show and close the
    // picker once.
    EXPECT_EQ(select(events, "screen-shown", 0, 100, {"mediaPicker"}).size(), 2u);
    EXPECT_EQ(select(events, "screen-closed", 0, 100, {"mediaPicker"}).size(), 2u);
    // The rejection alert appears within half a second of the pick at 13.
    EXPECT_EQ(select(events, "alert-shown", 13, 13.5,
                     {"This file cannot be played as a video. Please choose another one."})
                  .size(),
              1u);
    // Neither output directory exists, so no cutting was started for the cancelled or the rejected
    // file.
    EXPECT_FALSE(QFileInfo::exists(frames()));
    EXPECT_FALSE(QFileInfo::exists(out() + "/home/Caches/movie-cut"));
}

TEST_F(UserVideoScene, AChosenMovieIsCutIntoTvFrames)
{
    const QString movie = dir.path() + "/my clip.mp4";
    ASSERT_TRUE(testclip::make(movie, 1920, 1080, 20));
    const DriverRun run = drive(QStringLiteral("7 tap alertButton0\n"
                                               "8 press btnOpenGallery\n"
                                               "9 pick-file %1\n"
                                               "12 quit\n")
                                    .arg(movie),
                                out());
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto events = readTrace(out() + "/trace.jsonl");
    // The progress view is both shown and closed within 0.2 s of the pick.
    EXPECT_EQ(select(events, "view-shown", 9, 9.2, {"promoProgress"}).size(), 1u);
    EXPECT_EQ(select(events, "view-closed", 9, 9.2, {"promoProgress"}).size(), 1u);
    // Sorted by name, so the first entry is the lowest-numbered frame, numbered from 001.
    const QStringList files = QDir(frames()).entryList({"image*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 18);
    EXPECT_EQ(files.first(), "image001.jpg");
    // 404 x 228 is the tablet TV's size in points, as in the rectangle of the next test.
    EXPECT_EQ(QImage(frames() + "/image001.jpg").size(), QSize(404, 228));
}

// The marker in the middle of the movie shows in the middle of the TV, whatever the movie's
// shape; and a show recorded meanwhile has the user's frames at the TV's layer.
TEST_F(UserVideoScene, TheChosenMovieFillsTheTvWithItsMiddleInTheMiddle)
{
    const QRect tv(314, 518, 404, 228); // the tablet's TV
    // One 4:3 clip and one 16:9 clip through the same script.
    for (const QSize size : {QSize(640, 480), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        const QString movie = dir.path() + QStringLiteral("/clip%1.mp4").arg(size.width());
        ASSERT_TRUE(testclip::make(movie, size.width(), size.height(), 40));
        // The output of the previous size is removed so its screenshot, recording and frames
        // cannot pass for this size's.
        QDir(out()).removeRecursively();
        // No microphone here: its alert goes first, so that nothing covers the stage.
        const DriverRun run = drive(QStringLiteral("7 tap alertButton0\n"
                                                   "8 press btnOpenGallery\n"
                                                   "9 pick-file %1\n"
                                                   "9.5 tap recordVideoButton\n"
                                                   "10.5 screenshot tv.png\n"
                                                   "12 tap recordVideoButton\n"
                                                   "12.5 dump-recording\n"
                                                   "13 quit\n")
                                        .arg(movie),
                                    out());
        ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

        const QImage shot = QImage(out() + "/tv.png").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shot.isNull());
        const QImage picture = shot.copy(tv);
        const auto centre = testclip::markerCentre(picture);
        ASSERT_TRUE(centre) << "no marker on the TV";
        // The crop is 404 x 228, so its middle is ((404 - 1) / 2, (228 - 1) / 2) = (201.5, 113.5);
        // the marker may be 2.5 pixels off.
        EXPECT_NEAR(centre->x(), 201.5, 2.5);
        EXPECT_NEAR(centre->y(), 113.5, 2.5);
        // A 4:3 movie stands on black at the sides; a 16:9 one fills the TV.
        const bool bars = size.width() * 9 < size.height() * 16;
        // Columns 8 and 395 lie 8 pixels in from each side of the 404-wide crop, on its middle
        // row.
        EXPECT_EQ(testclip::isBlackAt(picture, QPoint(8, 114)), bars);
        EXPECT_EQ(testclip::isBlackAt(picture, QPoint(395, 114)), bars);

        QFile json(out() + "/recording.json");
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        int onTv = 0;
        for (const QJsonValue& f : QJsonDocument::fromJson(json.readAll())["frames"].toArray()) {
            for (const QJsonValue& l : f["layers"].toArray()) {
                const QJsonObject o = l.toObject();
                // Layer 44 drawing a file from the cut frames is the user's movie; every such
                // layer must sit at the TV's top-left corner, (314, 518).
                if (o["layer"].toInt() == 44 && o["path"].toString().startsWith(frames())) {
                    EXPECT_EQ(QPointF(o["x"].toDouble(), o["y"].toDouble()), QPointF(tv.topLeft()));
                    ++onTv;
                }
            }
        }
        // At least 20 such layers over the recording between 9.5 and 12.
        EXPECT_GE(onTv, 20);
    }
}

TEST_F(UserVideoScene, PickFileWithoutADialogFailsTheScript)
{
    // A pick with no dialog open is a script error: exit code 1 and a message on stderr.
    const DriverRun run = drive("8 pick-file /nowhere.mp4\n", out());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.stdErr.contains("no file dialog is open")) << run.stdErr.toStdString();
}

} // namespace
