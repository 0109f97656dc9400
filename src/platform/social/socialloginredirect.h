#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace platform {

// The end of a login in the system browser: a one-shot HTTP listener on the loopback address
// that the service's login page redirects to. It takes the first request that carries the
// expected state, answers it with a short page for the browser and reports its query once;
// any other request gets "400" and the wait goes on. A connection that sends no whole request
// line within kIdleTimeout is closed, at most kMaxConnections wait at a time (a new one closes
// the oldest), and every connection still waiting is closed with the listener. Main thread only.
class SocialLoginRedirect : public QObject
{
    Q_OBJECT

  public:
    // Called once, with the redirect's query.
    using Done = std::function<void(const QUrlQuery& query)>;

    SocialLoginRedirect(QString state, Done done);
    ~SocialLoginRedirect() override;

    // Listens on 127.0.0.1 at a port of the system's choice; false when it cannot.
    [[nodiscard]] bool listen();
    // The address to give the login page as its redirect.
    [[nodiscard]] QUrl redirectUri() const;

    // A request line longer than this is refused.
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;
    // Seconds a connection may stay open without a whole request line.
    static constexpr double kIdleTimeout = 10;
    // Connections waiting for their request at a time.
    static constexpr int kMaxConnections = 8;

    // Connections open and not yet answered, for tests and diagnostics.
    [[nodiscard]] int waitingConnections() const { return int(m_waiting.size()); }

  private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QString& text);
    // Closes a connection at once, answered or not.
    void drop(QTcpSocket* socket);
    void forget(QTcpSocket* socket);

    QString m_state;
    Done m_done;
    QTcpServer* m_server = nullptr;
    bool m_finished = false;
    // Oldest first.
    QList<QTcpSocket*> m_waiting;
};

} // namespace platform
