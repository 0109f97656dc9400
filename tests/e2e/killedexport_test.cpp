// A program killed (SIGKILL) while it writes a movie, and its next start on the same home: the
// half movie never carries the movie's name, and the next start clears what the export left.

#include "e2e/driverrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Waits until the export's working movie is being written below `caches`, following the export
// folder from its making on; false when it never is within `timeoutMs`.
bool waitForTheMovieBeingWritten(const QString& caches, int timeoutMs)
{
    // Non-blocking, so the inner read loop stops once the queue is drained instead of blocking,
    // and poll waits for the next event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        return false;
    }
    // Caches only exists at first, so only creations are watched; the export folder gets its own
    // watch once its creation is seen.
    inotify_add_watch(watch, QFile::encodeName(caches).constData(), IN_CREATE);
    const QByteArray exportFolder = QFile::encodeName(caches + "/ksxarc");
    bool writing = false;
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd ready{watch, POLLIN, 0};
    // timeoutMs bounds each quiet spell rather than the whole wait, because every wake-up restarts
    // poll with the full timeout.
    while (!writing && ::poll(&ready, 1, timeoutMs) > 0) {
        for (ssize_t n; !writing && (n = ::read(watch, buffer, sizeof(buffer))) > 0;) {
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // Only events with a name carry one; len is zero otherwise.
                const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
                // Both watches share one descriptor, so the name and the mask tell them apart. A
                // file with the movie's name created directly in Caches comes as IN_CREATE and is
                // ignored.
                if (name == "ksxarc" && (event->mask & IN_CREATE)) {
                    inotify_add_watch(watch, exportFolder.constData(), IN_MODIFY);
                } else if (name == "AR_Video.partial.mp4" && (event->mask & IN_MODIFY)) {
                    // Only the record loop ends here; the !writing tests end the read and poll
                    // loops.
                    writing = true;
                    break;
                }
            }
        }
    }
    ::close(watch);
    return writing;
}

QStringList entries(const QString& folder)
{
    // Hidden and System make leftover dot-files count, so an emptied folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

TEST(KilledExportScene, TheHalfMovieNeverTakesItsNameAndTheNextStartClearsTheExportsFiles)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString caches = home + "/Caches";
    // The watch needs Caches to exist before the driver starts.
    ASSERT_TRUE(QDir().mkpath(caches));
    const QString script = dir.filePath("script.txt");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1.0 tap alertButton0\n"
            "6.0 tap recordVideoButton\n"
            "12.0 tap recordVideoButton\n"
            "12.5 export-movie mp4\n"
            "20.0 quit\n");
    f.close();

    QProcess driver;
    driver.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort());
    driver.setArguments({"--script", script, "--out", dir.filePath("killed"), "--home", home, "--api-host",
                         nobody, "--fallback-host", nobody, "--social-host", nobody, "--video-host", nobody});
    childprocess::endWithThisProcess(driver);
    driver.start();
    ASSERT_TRUE(driver.waitForStarted());
    // The export only begins at 12.5 s in the script, so the watch set up after start does not
    // miss the folder's creation.
    const bool writing = waitForTheMovieBeingWritten(caches, 60000);
    driver.kill();
    ASSERT_TRUE(driver.waitForFinished(10000));
    // Checked only after the kill, so a failed wait never leaves the driver running.
    ASSERT_TRUE(writing) << "the export never began its movie";
    // CrashExit shows the run died from the kill and did not finish on its own.
    ASSERT_EQ(driver.exitStatus(), QProcess::CrashExit);

    const QString exportFolder = caches + "/ksxarc";
    EXPECT_TRUE(QFileInfo(exportFolder + "/AR_Video.partial.mp4").isFile());
    EXPECT_FALSE(QFileInfo::exists(exportFolder + "/AR_Video.mp4"));

    const auto next = driverrun::drive("1.0 quit\n", dir.filePath("next"), {"--home", home});
    ASSERT_EQ(next.exitCode, 0) << next.stdErr.toStdString();
    // The export folder itself may remain, but nothing in it.
    EXPECT_TRUE(entries(exportFolder).isEmpty()) << entries(exportFolder).join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(caches + "/ksxarl"));
}
