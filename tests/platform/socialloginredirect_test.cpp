// The loopback listener that receives the end of a login: connections that never send their
// request do not stay open, they do not pile up, and none outlives the listener.

#include "ksx/ksxtestsupport.h"
#include "platform/social/socialloginredirect.h"
#include "support/virtualtime.h"

#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

using platform::SocialLoginRedirect;

namespace {

class SocialLoginRedirectTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        redirect = std::make_unique<SocialLoginRedirect>(
            "st4te", [this](const QUrlQuery& query) { answers << query.queryItemValue("access_token"); });
        ASSERT_TRUE(redirect->listen());
    }

    // Idle connections from "elsewhere": connected, then silent. Returns once the listener has
    // taken them all in (and closed those over its cap).
    void open(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, quint16(redirect->redirectUri().port()));
            clients.push_back(std::move(socket));
        }
        const int expected = std::min(int(clients.size()), SocialLoginRedirect::kMaxConnections);
        ASSERT_TRUE(ksxtest::waitUntil(
            [&] { return redirect->waitingConnections() == expected && stillOpen() == expected; }, 5000));
    }
    int stillOpen(std::size_t from = 0) const
    {
        int n = 0;
        for (std::size_t i = from; i < clients.size(); ++i) {
            n += clients[i]->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        return n;
    }
    // Waits until the listener's side of every connection it closed has reached the clients.
    bool settlesAt(int open, std::size_t from = 0)
    {
        return ksxtest::waitUntil([&] { return stillOpen(from) == open; }, 3000);
    }

    std::unique_ptr<SocialLoginRedirect> redirect;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    QStringList answers;
};

} // namespace

TEST_F(SocialLoginRedirectTest, AConnectionThatSendsNothingIsClosedAfterTheIdleTime)
{
    open(3);
    EXPECT_EQ(redirect->waitingConnections(), 3);
    advance(SocialLoginRedirect::kIdleTimeout - 1);
    EXPECT_EQ(stillOpen(), 3);
    // Half a request line does not count as activity that keeps it.
    clients[0]->write("GET /login?sta");
    advance(2);
    EXPECT_EQ(redirect->waitingConnections(), 0);
    EXPECT_TRUE(settlesAt(0));
}

TEST_F(SocialLoginRedirectTest, ConnectionsAreCappedAndTheNewestStillCompletesTheLogin)
{
    open(40);
    EXPECT_EQ(stillOpen(clients.size() - SocialLoginRedirect::kMaxConnections),
              SocialLoginRedirect::kMaxConnections);

    clients.back()->write("GET /login?state=st4te&access_token=T0K HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(ksxtest::waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QStringList{"T0K"});
    ASSERT_TRUE(ksxtest::waitUntil([&] { return clients.back()->bytesAvailable() > 0; }));
    EXPECT_TRUE(clients.back()->readAll().startsWith("HTTP/1.1 200 OK"));
}

TEST_F(SocialLoginRedirectTest, EveryWaitingConnectionIsClosedWithTheListener)
{
    open(SocialLoginRedirect::kMaxConnections);
    redirect.reset();
    EXPECT_TRUE(settlesAt(0));
}
