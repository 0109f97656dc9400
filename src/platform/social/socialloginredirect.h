#pragma once

#include <QByteArray>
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
// any other request gets "400" and the wait goes on. Main thread only.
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

  private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QString& text);

    QString m_state;
    Done m_done;
    QTcpServer* m_server = nullptr;
    bool m_finished = false;
};

} // namespace platform
