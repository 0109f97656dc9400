#include "platform/social/socialloginredirect.h"

#include "platform/foundation/scheduler.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace platform {

SocialLoginRedirect::SocialLoginRedirect(QString state, Done done)
    : m_state(std::move(state)), m_done(std::move(done)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

SocialLoginRedirect::~SocialLoginRedirect()
{
    // Answered connections finish on their own; those still waiting go with the listener.
    const QList<QTcpSocket*> waiting = m_waiting;
    // The loop walks a copy because each drop() removes its socket from m_waiting through
    // forget().
    for (QTcpSocket* socket : waiting) {
        drop(socket);
    }
}

bool SocialLoginRedirect::listen()
{
    // Port 0 asks the system for any free port. serverPort() reads it back, so redirectUri() gives
    // port 0 until listen() has succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl SocialLoginRedirect::redirectUri() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    url.setPath(QStringLiteral("/login"));
    return url;
}

void SocialLoginRedirect::accept()
{
    // nextPendingConnection() returns null once the queue is empty, so one newConnection signal
    // drains every connection queued behind it.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Not a child: the listener may go before the browser has read its answer.
        socket->setParent(nullptr);
        // With 8 sockets waiting, a ninth drops the first in the list, and the count stays at 8.
        if (m_waiting.size() >= kMaxConnections) {
            // The newest is the likelier browser: the one that waited longest goes.
            drop(m_waiting.constFirst());
        }
        m_waiting.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The timer is armed once and is not renewed by partial data, so kIdleTimeout bounds the
        // whole wait. It is keyed to the socket so forget() can cancel it.
        Scheduler::shared().after(
            kIdleTimeout, socket, [this, socket] { drop(socket); }, QStringLiteral("loginRedirectIdle"));
    }
}

void SocialLoginRedirect::forget(QTcpSocket* socket)
{
    m_waiting.removeOne(socket);
    // Cancelling here keeps a pending idle timer from firing on a socket that is being answered or
    // deleted.
    Scheduler::shared().cancelAll(socket);
}

void SocialLoginRedirect::drop(QTcpSocket* socket)
{
    forget(socket);
    // This severs only the connections whose receiver is this object, so no read() or forget()
    // runs for the socket afterwards.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SocialLoginRedirect::read(QTcpSocket* socket)
{
    // Partial bytes are kept between readyRead calls in a dynamic property on the socket.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype lineEnd = head.indexOf("\r\n");
    if (lineEnd < 0) {
        // For example, 20000 bytes with no CRLF exceed the 16384-byte limit and get a 400.
        if (head.size() > kMaxRequestBytes) {
            answer(socket, "400 Bad Request", QStringLiteral("Bad request."));
            return;
        }
        socket->setProperty("head", head);
        return;
    }
    // "GET /login?... HTTP/1.1": only the target matters.
    const QList<QByteArray> parts = head.left(lineEnd).split(' ');
    // split() always yields at least one element, so parts[0] exists. A missing target becomes an
    // empty QUrl, whose path fails the /login check.
    const QUrl target = parts.size() >= 2 ? QUrl::fromEncoded(parts[1]) : QUrl();
    const QUrlQuery query(target);
    // Once m_finished is set, even a correct repeat of the request gets a 400.
    if (m_finished || parts[0] != "GET" || target.path() != QLatin1String("/login") ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        answer(socket, "400 Bad Request", QStringLiteral("This is not the login you started."));
        return;
    }
    m_finished = true;
    // Granted only means an access_token key is present; its value is not checked here, and done()
    // receives the whole query either way.
    const bool granted = query.hasQueryItem(QStringLiteral("access_token"));
    answer(socket, "200 OK",
           granted ? QStringLiteral("You are logged in. You can close this page and go back to Vellumcast.")
                   : QStringLiteral("The login was not completed. You can close this page."));
    // This stops new connections only. Sockets still in m_waiting stay open until they are
    // answered, idle out or are dropped by the destructor.
    m_server->close();
    // Moving the callback out empties m_done, so it can run once only, and the callback lives on
    // in the local even if it destroys this object.
    if (auto done = std::move(m_done)) {
        done(query);
    }
}

void SocialLoginRedirect::answer(QTcpSocket* socket, const QByteArray& status, const QString& text)
{
    const QByteArray body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vellumcast</title></head><body><p>" +
        text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    // Answered: no longer waiting, and closed as soon as the answer is out.
    forget(socket);
    socket->disconnect(this);
    // Content-Length counts the UTF-8 body's bytes. "Connection: close" matches
    // disconnectFromHost(), which closes the socket once pending writes are flushed.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace platform
