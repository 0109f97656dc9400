// The user's own video, whole program: the user-video button opens the file dialog, a chosen
// movie is cut behind the overlay into the TV's frames, and a file that is not a movie gives an
// alert and changes nothing.

#include "driverrun.h"
#include "support/testclip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace driverrun;

namespace {

class UserVideoScene : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    QString out() const { return dir.path() + "/out"; }
    QString frames() const { return out() + "/home/Caches/movie"; }
    QTemporaryDir dir;
};

TEST_F(UserVideoScene, CancelAndANonMovieLeaveTheDeskAsItWas)
{
    const QString letter = dir.path() + "/a letter.mp4";
    QFile f(letter);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a movie at all");
    f.close();
    const DriverRun run = drive(QStringLiteral("8 press btnOpenGallery\n"
                                               "9 cancel-file\n"
                                               "12 press btnOpenGallery\n"
                                               "13 pick-file %1\n"
                                               "15 quit\n")
                                    .arg(letter),
                                out());
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto events = readTrace(out() + "/trace.jsonl");
    EXPECT_EQ(select(events, "screen-shown", 0, 100, {"mediaPicker"}).size(), 2u);
    EXPECT_EQ(select(events, "screen-closed", 0, 100, {"mediaPicker"}).size(), 2u);
    EXPECT_EQ(select(events, "alert-shown", 13, 13.5,
                     {"This file cannot be played as a video. Please choose another one."})
                  .size(),
              1u);
    EXPECT_FALSE(QFileInfo::exists(frames()));
    EXPECT_FALSE(QFileInfo::exists(out() + "/home/Caches/movie-cut"));
}

TEST_F(UserVideoScene, AChosenMovieIsCutIntoTvFrames)
{
    const QString movie = dir.path() + "/my clip.mp4";
    ASSERT_TRUE(testclip::make(movie, 1920, 1080, 20));
    const DriverRun run = drive(QStringLiteral("8 press btnOpenGallery\n"
                                               "9 pick-file %1\n"
                                               "12 quit\n")
                                    .arg(movie),
                                out());
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    const auto events = readTrace(out() + "/trace.jsonl");
    EXPECT_EQ(select(events, "view-shown", 9, 9.2, {"promoProgress"}).size(), 1u);
    EXPECT_EQ(select(events, "view-closed", 9, 9.2, {"promoProgress"}).size(), 1u);
    const QStringList files = QDir(frames()).entryList({"image*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 18);
    EXPECT_EQ(files.first(), "image001.jpg");
    EXPECT_EQ(QImage(frames() + "/image001.jpg").size(), QSize(404, 228));
}

TEST_F(UserVideoScene, PickFileWithoutADialogFailsTheScript)
{
    const DriverRun run = drive("8 pick-file /nowhere.mp4\n", out());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.stdErr.contains("no file dialog is open")) << run.stdErr.toStdString();
}

} // namespace
