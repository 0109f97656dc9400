// The program ends cleanly however it is ended: its window closed, Ctrl+Q, or SIGTERM from the
// session. Each run is the real program (the same function as its main) with its window up
// and its idle show running; under the sanitizers a fault in the teardown fails the exit status.

#include "support/wavsamples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProgramEnds : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ProgramEnds, WithStatusZeroAfterTheTerminationPath)
{
    QTemporaryDir home;
    QProcess p;
    p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/lifecycleprobe"));
    p.setArguments({QString::fromLatin1(GetParam()), "--home", home.path(), "--audio-in", "none", "--audio-out",
                    "null", "--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:1", "--seed", "1",
                    "--verbose"});
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    // The application heard that it terminates: the share session is saved then.
    EXPECT_TRUE(QFile::exists(home.path() + "/Documents/sharingSettings.plist"));
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, ProgramEnds, ::testing::Values("close", "ctrl-q", "sigterm", "fullscreen-sigterm"),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param);
                             return name.remove('-').toStdString();
                         });

} // namespace

namespace {

// A speaker given as a WAV file gets what was played when the program ends; one that cannot
// be written then (a full disk) is named in an error and the exit status. (A folder that does
// not exist is refused at the start, with the other options.)
TEST(ProgramEndsWithASpeakerFile, WritesItOrSaysWhyNot)
{
    QTemporaryDir home;
    auto run = [&](const QString& speaker, QString* err) {
        QProcess p;
        p.setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/lifecycleprobe"));
        // Verbose: the program's own messages stay on standard error.
        p.setArguments({"sigterm", "--home", home.path(), "--audio-in", "none", "--audio-out", "wav:" + speaker,
                        "--api-host", "127.0.0.1:1", "--fallback-host", "127.0.0.1:1", "--seed", "1",
                        "--verbose"});
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    const QString speaker = home.filePath("speaker.wav");
    ASSERT_EQ(run(speaker, &err), 0) << err.toStdString();
    const WavSamples heard = WavSamples::read(speaker);
    ASSERT_TRUE(heard.ok);
    EXPECT_EQ(heard.rate, 22050);
    EXPECT_EQ(heard.channels, 1);
    EXPECT_EQ(heard.bits, 16);

    EXPECT_EQ(run(QStringLiteral("/dev/full"), &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("/dev/full"))) << err.toStdString();
}

} // namespace
