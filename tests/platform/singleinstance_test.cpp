// One copy per home: a second claim on the same folder hands over to the first and is told so,
// and the folder is free again once the first lets go.

#include "platform/ui/singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using platform::SingleInstance;

namespace {

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST(SingleInstance, ASecondClaimOnTheSameFolderBringsTheFirstToTheFront)
{
    QTemporaryDir home;
    auto first = std::make_unique<SingleInstance>(home.path());
    int raised = 0;
    first->setActivationHandler([&raised] { ++raised; });
    ASSERT_EQ(first->claim(), SingleInstance::Claim::Owner);

    // The same folder under another spelling of its path.
    SingleInstance second(home.path() + "/./");
    EXPECT_EQ(second.claim(), SingleInstance::Claim::HandedOver);
    EXPECT_TRUE(waitFor([&] { return raised == 1; }));

    // Another folder is another home.
    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    EXPECT_EQ(elsewhere.claim(), SingleInstance::Claim::Owner);

    first.reset();
    SingleInstance next(home.path());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::Owner);
}

// A copy that crashed left its lock file and its socket behind: neither blocks the next start.
TEST(SingleInstance, ALockLeftByACopyThatIsGoneIsTakenOver)
{
    QTemporaryDir home;
    QFile lock(QDir(home.path()).filePath("instance.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // No process has this number (above the kernel's limit of 2^22).
    lock.write("99999999\nvellumcast\n\n");
    lock.close();

    SingleInstance next(home.path());
    int raised = 0;
    next.setActivationHandler([&raised] { ++raised; });
    ASSERT_EQ(next.claim(), SingleInstance::Claim::Owner);
    SingleInstance later(home.path());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::HandedOver);
    EXPECT_TRUE(waitFor([&] { return raised == 1; }));
}

// Only a request of its own kind brings the window up; other bytes on the socket are dropped.
TEST(SingleInstance, AnythingButTheRequestIsIgnored)
{
    QTemporaryDir home;
    SingleInstance first(home.path());
    int raised = 0;
    first.setActivationHandler([&raised] { ++raised; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Owner);
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName(home.path()));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QByteArray(200, 'x'));
    socket.write("\nactivate\n");
    ASSERT_TRUE(socket.waitForBytesWritten(2000));
    waitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    EXPECT_EQ(raised, 0);
}

} // namespace
