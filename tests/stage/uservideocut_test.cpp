/*
 * Checks the stage's movie cutter from the command line it builds to the frames it leaves behind.
 * The table test calls only the pure argument builder, for each movie shape, device, source and
 * turn. The fixture makes short clips with testclip and runs whole cuts into "movie-cut" inside a
 * temporary folder, recording both callbacks. Those cuts check the frame size, the centring and
 * the progress values. Further tests check that inputs which are not movies fail with a reason and
 * leave no folder, and that swapIn moves a finished cut's frames into the working folder.
 */
#include "stage/uservideocut.h"

#include "support/testclip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// One row of the argument table: the movie's readable size (empty when unreadable), the device
// whose frame size is the target, whether the movie comes from the camera and whether it is
// turned, and the arguments the transcoder must get after the fixed head.
struct ArgumentCase
{
    const char* what;
    QSize natural;
    platform::DeviceKind device;
    bool camera;
    bool rotate;
    QStringList tail; // what follows "-qscale 3.5"
    // The turn the builder reports back; in the table it is true only in rows whose filter ends in
    // vflip,hflip, so an unreadable movie asked to turn still reports false.
    bool turned;
};

TEST(UserVideoCutArguments, TableOfMovies)
{
    const QString in = QStringLiteral("/v/in.mov");
    const QString out = QStringLiteral("/c/movie/image%03d.jpg");
    // More rows traced: 480x640 on the tablet is fixed by the height, 480 x 228 / 640 = 171, made
    // even as 172. On the retina phone's 336x188, 480 x 336 / 640 = 252 rows scale past 188, so
    // the crop keeps 640 x 188 / 336 = 358 rows from (480 - 358) / 2 = 61. On the plain phone, 480
    // x 168 / 640 = 126 needs no crop.
    const std::vector<ArgumentCase> cases = {
        {"no readable size", {}, platform::DeviceKind::Tablet, false, false, {out}, false},
        {"no readable size, turned", {}, platform::DeviceKind::Tablet, true, true, {out}, false},
        // 1080 x 404 / 1920 = 227.25 -> 227 -> 228: the full width, no crop on a library movie.
        {"1920x1080 library",
         {1920, 1080},
         platform::DeviceKind::Tablet,
         false,
         false,
         {"-s", "404x228", out},
         false},
        // 404 x 304 scaled; the centre 404 x 228 of it is rows 60..420 of the 640 x 480 picture.
        {"640x480 camera",
         {640, 480},
         platform::DeviceKind::Tablet,
         true,
         false,
         {"-s", "404x228", "-vf", "crop=640:360:0:60", out},
         false},
        {"640x480 camera turned",
         {640, 480},
         platform::DeviceKind::Tablet,
         true,
         true,
         {"-s", "404x228", "-vf", "crop=640:360:0:60,vflip,hflip", out},
         true},
        {"portrait library",
         {480, 640},
         platform::DeviceKind::Tablet,
         false,
         false,
         {"-s", "172x228", out},
         false},
        // Scaled smaller than the TV: no crop, the turn alone.
        {"small camera turned",
         {100, 50},
         platform::DeviceKind::Tablet,
         true,
         true,
         {"-s", "404x202", "-vf", "vflip,hflip", out},
         true},
        {"portrait camera",
         {480, 640},
         platform::DeviceKind::Tablet,
         true,
         false,
         {"-s", "172x228", out},
         false},
        {"640x480 camera, retina phone",
         {640, 480},
         platform::DeviceKind::PhoneRetina,
         true,
         false,
         {"-s", "336x188", "-vf", "crop=640:358:0:61", out},
         false},
        {"640x480 library, phone",
         {640, 480},
         platform::DeviceKind::Phone,
         false,
         false,
         {"-s", "168x126", out},
         false},
    };
    for (const ArgumentCase& c : cases) {
        // frameSize turns the device kind into the target picture size; the input and output paths
        // must come back exactly as given.
        const auto args = UserVideoCut::transcoderArguments(c.natural, UserVideoCut::frameSize(c.device),
                                                            c.camera, c.rotate, in, out);
        // Every row shares the head: 15 seconds of the movie at 10 frames a second, quality 3.5;
        // only the tail differs.
        const QStringList expected =
            QStringList{"ffmpeg", "-i", in, "-t", "00:00:15", "-r", "10", "-qscale", "3.5"} + c.tail;
        // The whole command is joined into the message, so a failing row shows what was built, not
        // just that it differed.
        EXPECT_EQ(args.argv, expected) << c.what << ": " << args.argv.join(' ').toStdString();
        EXPECT_EQ(args.turned, c.turned) << c.what;
    }
}

// Runs real cuts in a temporary folder that goes with the fixture, so each test starts with no
// movie-cut folder left by another.
class UserVideoCutTest : public ::testing::Test
{
  protected:
    // Quiets libav's log for the whole suite, as the failure test feeds it text, empty and
    // truncated files.
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes a clip of the given size and frame count and returns its path; a failed write is
    // recorded as a test failure, but the path is still returned.
    QString clip(const QString& name, int w, int h, int frames = 12)
    {
        const QString p = path(name);
        EXPECT_TRUE(testclip::make(p, w, h, frames)) << name.toStdString();
        return p;
    }
    // Clears both records first, so each cut's values stand alone, then cuts to 404x228 with the
    // flag after camera off; the first callback records progress, the second frame counts.
    platform::Result<QStringList> cut(const QString& input, bool camera = false)
    {
        progress.clear();
        counts.clear();
        UserVideoCut::Request r{input, QSize(404, 228), camera, false, path("movie-cut")};
        return UserVideoCut::run(
            r, [this](int n) { progress.push_back(n); }, [this](int n) { counts.push_back(n); });
    }
    QTemporaryDir dir;
    std::vector<int> progress;
    std::vector<int> counts;
};

// Every frame has the TV's size with the marker in its middle, whatever the movie's shape and
// wherever it came from; a library movie of another shape is centred on black.
TEST_F(UserVideoCutTest, FramesHaveTheTvSizeWithThePictureCentred)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool camera;
        QPoint black; // a point of the bars, or (-1, -1) when the picture fills the frame
    };
    // Where the bars fall: 640x480 fitted to 228 high is 304 wide, leaving (404 - 304) / 2 = 50
    // black columns each side, so x 10 is black; 480x640 becomes 172 wide with 116-column bars, so
    // x 60 is black. 1920x1080 fills the frame, and the camera cut crops instead of adding bars.
    const std::vector<Case> cases = {
        {"library 640x480", 640, 480, false, QPoint(10, 114)},
        {"library 1920x1080", 1920, 1080, false, QPoint(-1, -1)},
        {"library portrait 480x640", 480, 640, false, QPoint(60, 114)},
        {"camera 640x480", 640, 480, true, QPoint(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become underscores in the clip's file name.
        const auto frames =
            cut(clip(QStringLiteral("%1.mp4").arg(c.name).replace(' ', '_'), c.w, c.h), c.camera);
        ASSERT_TRUE(frames) << frames.errorMessage().toStdString();
        // The clip holds 12 frames by default; at least ten must come out.
        ASSERT_GE(frames->size(), 10);
        // Only the first and last frames are opened and checked.
        for (const QString& f : {frames->first(), frames->last()}) {
            const QImage image(f);
            ASSERT_EQ(image.size(), QSize(404, 228));
            const auto centre = testclip::markerCentre(image);
            ASSERT_TRUE(centre);
            // 201.5 and 113.5 are the middle of a 404x228 picture; two pixels of slack allow for
            // scaling.
            EXPECT_NEAR(centre->x(), 201.5, 2.0);
            EXPECT_NEAR(centre->y(), 113.5, 2.0);
            if (c.black.x() >= 0) {
                EXPECT_TRUE(testclip::isBlackAt(image, c.black));
                // The mirror point 403 - x checks the right bar at the same height, since the
                // picture is centred.
                EXPECT_TRUE(testclip::isBlackAt(image, QPoint(403 - c.black.x(), c.black.y())));
            } else {
                // Where no bars are expected, opposite corners must hold picture.
                EXPECT_FALSE(testclip::isBlackAt(image, QPoint(2, 2)));
                EXPECT_FALSE(testclip::isBlackAt(image, QPoint(401, 225)));
            }
        }
        // The transcoder counts its frames, then the bar moves on with each frame brought to size.
        ASSERT_FALSE(counts.empty());
        EXPECT_GT(counts.front(), 0);
        const int n = int(frames->size());
        if (!c.camera) {
            // For a library movie the last progress value is twice the number of frames written;
            // camera cuts are not checked on this.
            EXPECT_EQ(progress.back(), 2 * n);
        }
    }
}

TEST_F(UserVideoCutTest, ANameOutsideAsciiIsCut)
{
    // Both the folder and the file name hold accented letters, so the path handed to the cut is
    // not plain ASCII.
    QDir().mkpath(path(QStringLiteral("Vidéos ü")));
    const auto frames = cut(clip(QStringLiteral("Vidéos ü/clip é.mp4"), 320, 240));
    ASSERT_TRUE(frames) << frames.errorMessage().toStdString();
    EXPECT_FALSE(frames->isEmpty());
}

// Anything that is not a movie ends in a reason and leaves no folder behind.
TEST_F(UserVideoCutTest, WhatIsNotAMovieFailsCleanly)
{
    QFile text(path("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are words, not a movie\n");
    text.close();
    // cut.mp4 gets the first third of a real clip's bytes, a movie that stops partway.
    QFile truncated(path("cut.mp4"));
    const QString whole = clip(QStringLiteral("whole.mp4"), 320, 240);
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(source.read(source.size() / 3));
    truncated.close();
    // empty.mov is created and closed at once, so it holds zero bytes.
    QFile empty(path("empty.mov"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Four failures: text named as a movie, an empty file, a path that does not exist, and a
    // folder.
    for (const QString& input : {path("notes.mp4"), path("empty.mov"), path("missing.mp4"), dir.path()}) {
        const auto frames = cut(input);
        EXPECT_FALSE(frames) << input.toStdString();
        // The failure must carry a non-empty reason; if the cut succeeds instead, this line passes
        // and the line above reports it.
        EXPECT_FALSE(frames ? false : frames.errorMessage().isEmpty());
        // No movie-cut folder may remain after any failure.
        EXPECT_FALSE(QFileInfo::exists(path("movie-cut"))) << input.toStdString();
    }
    // naturalSize gives an empty size for what it cannot read and the true size for a real clip.
    EXPECT_EQ(UserVideoCut::naturalSize(path("notes.mp4")), QSize());
    EXPECT_EQ(UserVideoCut::naturalSize(whole), QSize(320, 240));
    // A movie cut short still gives the pictures it holds, or a reason; never a crash.
    (void)cut(path("cut.mp4"));
}

TEST_F(UserVideoCutTest, SwapReplacesTheFramesOnlyWithFramesOfTheNewCut)
{
    const QString work = path("movie");
    const QString fresh = path("movie-cut");
    // Writes 8x8 JPEGs with the given names, making the folder first.
    auto write = [](const QString& folder, const QStringList& names) {
        QDir().mkpath(folder);
        for (const QString& n : names) {
            QImage(8, 8, QImage::Format_RGB32).save(folder + '/' + n, "JPG");
        }
    };
    write(work, {"image001.jpg", "image002.jpg", "image003.jpg"});

    // An empty cut keeps what there was.
    QDir().mkpath(fresh);
    // A cut folder holding no frames fails the swap, and the three frames already in work stay.
    EXPECT_FALSE(UserVideoCut::swapIn(fresh, work));
    EXPECT_EQ(UserVideoCut::frameFiles(work).size(), 3);

    // notes.txt is not a frame, so only the two images come back, as full paths inside work.
    write(fresh, {"image001.jpg", "image002.jpg", "notes.txt"});
    const auto swapped = UserVideoCut::swapIn(fresh, work);
    ASSERT_TRUE(swapped) << swapped.errorMessage().toStdString();
    EXPECT_EQ(*swapped, (QStringList{work + "/image001.jpg", work + "/image002.jpg"}));
    // After a swap neither the cut folder nor a work-old folder remains.
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(work + "-old"));

    // The first cut has nothing to replace.
    QDir(work).removeRecursively();
    write(fresh, {"image001.jpg"});
    EXPECT_TRUE(UserVideoCut::swapIn(fresh, work));
    EXPECT_EQ(UserVideoCut::frameFiles(work).size(), 1);
}

} // namespace
