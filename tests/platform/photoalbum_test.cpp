/*
 * Tests DesktopPhotoAlbum in three ways. It judges whether a movie is playable by the file's
 * contents, whatever its extension. It saves copies of a movie into its folder under a new name
 * each time. A failed save answers with the system's reason. Every save answers through its
 * callback only after virtual time is advanced. The movies are made on the spot by the ffmpeg
 * program.
 */
#include "platform/foundation/paths.h"
#include "platform/media/desktopphotoalbum.h"
#include "support/virtualtime.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>

using platform::DesktopPhotoAlbum;

namespace {
QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as an empty array, so a missing copy fails the comparison
    // instead of stopping the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short movie made by the ffmpeg program with the given container and codecs.
QString makeMovie(const QString& dir, const QString& name, const QStringList& codec)
{
    const QString path = dir + "/" + name;
    // Uses ffmpeg's generated test pattern, 64 x 48 at 10 frames a second for half a second. "-y"
    // overwrites a file left from an earlier case. ffmpeg takes the container from the extension
    // of path.
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "0.5"};
    args << codec << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    // A failure is recorded, but the path is still returned, so the cases built on it go on and
    // fail on their own.
    EXPECT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}
} // namespace

// Brings in homeDir() and advance() from VirtualTimeTest and adds nothing else.
class PhotoAlbumTest : public VirtualTimeTest
{
};

TEST_F(PhotoAlbumTest, OnlyMp4AndMovWithH264OrMpeg4VideoArePlayable)
{
    const QString dir = homeDir();
    const QString mp4 = makeMovie(dir, "a.mp4", {"-c:v", "mpeg4"});
    QFile::copy(mp4, dir + "/renamed.avi");
    QFile truncated(dir + "/truncated.mp4");
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // The first 600 bytes of a real movie: a valid start that is cut off, which must not count as
    // playable.
    truncated.write(readFile(mp4).left(600));
    truncated.close();
    QFile junk(dir + "/junk.mp4");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'x'));
    junk.close();

    // Only an MP4 or MOV container holding H.264 or MPEG-4 video passes. MJPEG video in either
    // container, MPEG-4 video in MKV, and unreadable paths or a directory all fail.
    const struct
    {
        QString path;
        bool playable;
    } cases[] = {
        {mp4, true},
        {makeMovie(dir, "b.mov", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}), true},
        {dir + "/renamed.avi", true}, // the contents decide, not the name
        {makeMovie(dir, "c.avi", {"-c:v", "mjpeg"}), false},
        {makeMovie(dir, "d.mp4", {"-c:v", "mjpeg"}), false},
        {makeMovie(dir, "e.mkv", {"-c:v", "mpeg4"}), false},
        {truncated.fileName(), false},
        {junk.fileName(), false},
        {dir + "/missing.mp4", false},
        {dir, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopPhotoAlbum::isPlayableMovie(c.path), c.playable) << c.path.toStdString();
    }
}

TEST_F(PhotoAlbumTest, SavesACopyIntoTheVideosFolderUnderANewNameEachTime)
{
    const QString movie = makeMovie(homeDir(), "AR_Video.mp4", {"-c:v", "mpeg4"});
    DesktopPhotoAlbum album;
    EXPECT_EQ(album.folder(), homeDir() + "/Videos/Vellumcast");
    QStringList saved;
    // The same source is saved twice, and the test expects two different paths.
    for (int i = 0; i < 2; ++i) {
        bool called = false;
        album.saveVideo(movie, [&](const platform::Result<QString>& r) {
            called = true;
            ASSERT_TRUE(r.has_value()) << r.errorMessage().toStdString();
            saved << *r;
        });
        EXPECT_FALSE(called) << "answered from inside the call";
        // A tenth of a hundredth of a second of virtual time is enough to deliver the answer that
        // the call itself held back.
        advance(0.01);
        EXPECT_TRUE(called);
    }
    ASSERT_EQ(saved.size(), 2);
    EXPECT_NE(saved[0], saved[1]);
    for (const QString& path : saved) {
        EXPECT_TRUE(path.startsWith(album.folder() + "/Vellumcast ")) << path.toStdString();
        EXPECT_TRUE(path.endsWith(".mp4"));
        EXPECT_EQ(readFile(path), readFile(movie));
    }

    QString error;
    album.saveVideo(homeDir() + "/missing.mp4",
                    [&](const platform::Result<QString>& r) { error = r.errorMessage(); });
    advance(0.01);
    EXPECT_FALSE(error.isEmpty());
    // The failed save leaves no file, even a hidden one, so only the two earlier copies remain.
    EXPECT_EQ(QDir(album.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A file where the album's folder belongs: the save fails with the system's reason, and the file
// stays.
TEST_F(PhotoAlbumTest, AFileWhereTheFolderBelongsIsNamedWithTheReason)
{
    const QString movie = makeMovie(homeDir(), "AR_Video.mp4", {"-c:v", "mpeg4"});
    DesktopPhotoAlbum album;
    // The parent must exist so that a plain file can take the folder's own path.
    QDir().mkpath(QFileInfo(album.folder()).path());
    QFile blocker(album.folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("someone's notes");
    blocker.close();

    // Starting with a non-empty text means a callback that never runs is caught, instead of
    // passing the empty-message check.
    QString error = "not answered";
    album.saveVideo(movie, [&](const platform::Result<QString>& r) {
        ASSERT_FALSE(r.has_value());
        error = r.errorMessage();
    });
    advance(0.01);
    // The message names the folder and gives the system's reason in parentheses.
    EXPECT_EQ(error, "The folder " + album.folder() + " cannot be created (Not a directory).");
    EXPECT_EQ(readFile(album.folder()), "someone's notes");
}
