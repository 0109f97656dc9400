// One copy per home: a second start on the home of a running copy brings that copy to the front
// and ends, without writing anything; a copy killed without a chance to clean up does not block
// the next start; another home is another copy.

#include "support/homelockholder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using homelock::holdsHome;

namespace {

std::unique_ptr<QProcess> start(const QString& home)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral(VELLUMCAST_BIN_DIR "/vellumcast"));
    p->setArguments({"--home", home, "--audio-in", "none", "--audio-out", "null", "--api-host", "127.0.0.1:1",
                     "--fallback-host", "127.0.0.1:1", "--seed", "1", "--verbose"});
    p->start();
    p->waitForStarted();
    return p;
}

struct Ended
{
    int status = -1;
    QString err;
};

Ended secondCopy(const QString& home)
{
    auto p = start(home);
    if (!p->waitForFinished(30000)) {
        p->kill();
        p->waitForFinished();
        return {};
    }
    return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
            QString::fromUtf8(p->readAllStandardError())};
}

void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
}

TEST(OneCopyPerHome, ASecondStartHandsOverToTheFirstAndAKilledCopyDoesNotBlock)
{
    QTemporaryDir home;
    auto first = start(home.path());
    ASSERT_TRUE(holdsHome(*first, home.path())) << first->readAllStandardError().toStdString();

    const Ended second = secondCopy(home.path());
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("already running on this home (" + home.path() + ")"))
        << second.err.toStdString();
    // The first copy heard it and is still running.
    QDeadlineTimer deadline(10000);
    QByteArray firstErr;
    while (!firstErr.contains("brought to the front") && !deadline.hasExpired()) {
        first->waitForReadyRead(100);
        firstErr += first->readAllStandardError();
    }
    EXPECT_TRUE(firstErr.contains("brought to the front")) << firstErr.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another home is another copy.
    QTemporaryDir otherHome;
    auto other = start(otherHome.path());
    EXPECT_TRUE(holdsHome(*other, otherHome.path()));
    stop(*other);

    // Killed: its lock file and its socket stay behind, and the next start takes them over.
    ::kill(pid_t(first->processId()), SIGKILL);
    first->waitForFinished();
    ASSERT_TRUE(QFile::exists(home.path() + "/Preferences/instance.lock"));
    auto next = start(home.path());
    ASSERT_TRUE(holdsHome(*next, home.path())) << next->readAllStandardError().toStdString();
    const Ended after = secondCopy(home.path());
    EXPECT_EQ(after.status, 0) << after.err.toStdString();
    EXPECT_TRUE(after.err.contains("already running")) << after.err.toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);
    stop(*next);
    EXPECT_EQ(next->exitCode(), 0);
}

} // namespace
