// A disk without room for the movie, whole program: the export fails at whichever write meets
// the limit first, and the person reads that the device needs room for a video.

#include "driverrun.h"
#include "support/childprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace driverrun;

namespace {

// The stage driver with the files it may write limited to `bytes` each, as on a disk that is
// nearly full; the signal the kernel sends with a refused write is ignored, as the program's
// writes then fail with an error instead.
int driveWithLimitedFiles(const QString& script, const QString& out, rlim_t bytes, QString* err)
{
    QDir().mkpath(out);
    QFile f(out + "/script.txt");
    if (!f.open(QIODevice::WriteOnly)) {
        return -1;
    }
    f.write(script.toUtf8());
    f.close();
    // A quiet room: the anchors hear nothing, and the show goes on without a word.
    const QString mic = out + "/mic.wav";
    if (!WavSamples::write(mic, std::vector<std::int16_t>(22050 * 30, 0))) {
        return -1;
    }
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(ksxtest::refusedPort());
    QProcess p;
    p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/stage-driver"));
    p.setArguments({"--script", f.fileName(), "--out", out, "--audio-in", "wav:" + mic, "--audio-out", "null",
                    "--api-host", nobody, "--fallback-host", nobody, "--social-host", nobody, "--video-host",
                    nobody});
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent, bytes] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start();
    p.waitForFinished(120000);
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

TEST(ExportRoom, AFullDiskAsksForRoomForAVideoAndTheMenuComesBack)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("full");
    QString err;
    // 12 s of show: its soundtrack alone is more than the 400 kB a file may take.
    const int status = driveWithLimitedFiles("6.0 tap recordVideoButton\n"
                                             "18.3 tap recordVideoButton\n"
                                             "20.0 tap btnSharePhotos\n"
                                             "21.0 tap alertButton0\n"
                                             "22.0 quit\n",
                                             out, 400 << 10, &err);
    ASSERT_EQ(status, 0) << err.toStdString();
    const auto trace = readTrace(out + "/trace.jsonl");
    EXPECT_TRUE(traced(trace, "alert-shown",
                       "Please ensure you have enough space left on the device to make a video (20MB+)."))
        << err.toStdString();
    EXPECT_TRUE(filesUnder(out + "/home/Videos", "*").isEmpty());
    EXPECT_EQ(select(trace, "screen-shown", 20.5, 1e9, {"preshare"}).size(), 1u);
}
