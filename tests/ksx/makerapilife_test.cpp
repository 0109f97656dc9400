// The stand-in server a test starts never outlives the test: a test process killed outright
// takes its maker-api child along.

#include "ksx/ksxtestsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const kHolderVariable = "VELLUMCAST_TEST_HOLD_STANDIN";

// Whether a process is gone: no such process, or one that has ended and waits to be reaped.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

} // namespace

// Run by the test below in a process of its own: starts a stand-in, tells its process id and
// waits to be killed.
TEST(MakerApiLife, HolderOfAStandIn)
{
    if (qEnvironmentVariableIsEmpty(kHolderVariable)) {
        GTEST_SKIP() << "runs only inside StandInEndsWhenItsTestIsKilled";
    }
    ksxtest::MakerApi api;
    ASSERT_TRUE(api.isRunning());
    std::printf("standin %lld\n", static_cast<long long>(api.processId()));
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}

TEST(MakerApiLife, StandInEndsWhenItsTestIsKilled)
{
    QProcess holder;
    holder.setProgram(QCoreApplication::applicationFilePath());
    holder.setArguments({"--gtest_filter=MakerApiLife.HolderOfAStandIn"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHolderVariable, "1");
    holder.setProcessEnvironment(env);
    holder.start();
    qint64 standIn = 0;
    ASSERT_TRUE(ksxtest::waitUntil(
        [&] {
            holder.waitForReadyRead(20);
            while (holder.canReadLine()) {
                const QList<QByteArray> words = holder.readLine().trimmed().split(' ');
                if (words.size() == 2 && words[0] == "standin") {
                    standIn = words[1].toLongLong();
                }
            }
            return standIn > 0;
        },
        30000));
    ASSERT_FALSE(ended(standIn));

    // No destructor runs: the kernel alone can end the stand-in.
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    holder.waitForFinished(10000);
    const bool gone = ksxtest::waitUntil([&] { return ended(standIn); }, 10000);
    if (!gone) {
        ::kill(static_cast<pid_t>(standIn), SIGKILL);
    }
    EXPECT_TRUE(gone) << "maker-api " << standIn << " outlived the test that started it";
}
