#include "platform/services/boundedreply.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

void BoundedReply::prepare(QNetworkRequest& request)
{
    request.setRawHeader("Accept-Encoding", "identity");
    // The stack reads the hop after a redirect it follows itself without any read-ahead bound;
    // redirects are followed by RedirectFollowingReply instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

void BoundedReply::limitReadAhead(QNetworkReply* reply)
{
    // The stack reads the socket no further while this much is waiting for the program, so
    // the server is held back by the connection itself.
    reply->setReadBufferSize(kReadAhead);
    if (reply->operation() == QNetworkAccessManager::GetOperation ||
        reply->operation() == QNetworkAccessManager::HeadOperation) {
        return;
    }
    // A request with a body reaches the stack's thread only after the reply has taken the body
    // in, on calls it queued to itself, and a size set before then never gets there. Those calls
    // are made now, and the size is set again: the limit is in place before any answer comes,
    // however busy the event loop is next.
    for (int i = 0; i < 2 && !reply->isFinished(); ++i) {
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
    reply->setReadBufferSize(kReadAhead);
}

void BoundedReply::abort(QNetworkReply* reply)
{
    // The limit stays on to the end. abort() runs the reply's finished() handlers before it
    // tells the stack's thread to stop, and a limit lifted first would let that thread read the
    // socket as fast as the server sends in the meantime; against a fast server its read loop
    // then never gets back to the stop at all, and the answer fills the program's queue without
    // end. The stack frees what it held back once the stop reaches it.
    reply->abort();
}

BoundedReply* BoundedReply::collect(QNetworkReply* reply, qint64 maximum)
{
    return new BoundedReply(reply, maximum);
}

BoundedReply* BoundedReply::of(const QNetworkReply* reply)
{
    return reply ? reply->findChild<BoundedReply*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 maximum)
    : QObject(reply), m_reply(reply), m_maximum(maximum)
{
    limitReadAhead(reply);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { checkAnnouncedLength(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
}

QByteArray BoundedReply::body()
{
    take();
    return m_body;
}

QString BoundedReply::tooLargeMessage() const
{
    return QStringLiteral("The answer is larger than %1 bytes.").arg(m_maximum);
}

void BoundedReply::take()
{
    // Nothing more comes from a reply that was aborted (by its time-out, say): it is closed.
    if (m_tooLarge || !m_reply->isOpen()) {
        return;
    }
    // One byte past the cap is enough to know it was passed.
    const qint64 room = m_maximum - m_body.size() + 1;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0) {
        return;
    }
    m_body += m_reply->read(std::min(available, room));
    if (m_body.size() > m_maximum) {
        refuse();
    }
}

void BoundedReply::checkAnnouncedLength()
{
    bool known = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > m_maximum) {
        refuse();
    }
}

void BoundedReply::refuse()
{
    if (m_tooLarge) {
        return;
    }
    m_tooLarge = true;
    m_body.clear();
    m_body.squeeze();
    // The reply's own finished() reports the end to its reader, who asks tooLarge().
    abort(m_reply);
}

} // namespace platform
