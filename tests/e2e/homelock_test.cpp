// The stage driver holds the home as the program does: it refuses a home a running copy holds,
// leaving that copy's saves and export under way alone, and clears only what a copy that is gone
// left.

#include "driverrun.h"
#include "support/childprocess.h"
#include "support/homelockholder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace driverrun;

using homelock::holdsHome;

namespace {

// The hidden file of a save under way: written after the running copy started, and so before
// anything started after it.
void leaveSave(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half a movie");
}

} // namespace

TEST(HomeLock, TheDriverLeavesTheWorkOfACopyThatHoldsTheHomeAndClearsThatOfOneThatIsGone)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString album = home + "/Videos/Vellumcast/.partial-Ab3dE9";
    const QString outbox = home + "/Documents/Outbox/.partial-x7Y8z9";
    // The export's movie being written, and a frame it composed.
    const QString movie = home + "/Caches/ksxarc/AR_Video.partial.mp4";
    const QString frame = home + "/Caches/ksxarl/0001.png";

    QProcess program;
    program.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/vellumcast"));
    program.setArguments({"--home", home, "--audio-in", "none", "--audio-out", "null", "--api-host",
                          "127.0.0.1:1", "--fallback-host", "127.0.0.1:1", "--seed", "1"});
    childprocess::endWithThisProcess(program);
    program.start();
    program.waitForStarted();
    ASSERT_TRUE(holdsHome(program, home)) << program.readAllStandardError().toStdString();
    // The running copy's saves, under way.
    leaveSave(album);
    leaveSave(outbox);
    leaveSave(movie);
    leaveSave(frame);

    const QString script = "1.0 quit\n";
    const auto refused = drive(script, dir.filePath("refused"), {"--home", home});
    EXPECT_EQ(refused.exitCode, 1) << refused.stdErr.toStdString();
    EXPECT_TRUE(refused.stdErr.contains("stage-driver: the program already runs on this home (" + home + ")"))
        << refused.stdErr.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("refused/trace.jsonl")));
    for (const QString& path : {album, outbox, movie, frame}) {
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_EQ(program.state(), QProcess::Running);

    // Killed, the copy leaves its lock and its saves behind; the next holder clears the saves.
    program.kill();
    program.waitForFinished();
    const auto next = drive(script, dir.filePath("next"), {"--home", home});
    EXPECT_EQ(next.exitCode, 0) << next.stdErr.toStdString();
    for (const QString& path : {album, outbox, movie, frame}) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
}
