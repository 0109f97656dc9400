#include "platform/services/boundedreply.h"

#include "platform/services/redirectfollowingreply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

QNetworkReply* BoundedReply::send(QNetworkRequest request, const QByteArray& verb, qint64 maximum,
                                  const std::optional<QByteArray>& body)
{
    prepare(request);
    QNetworkReply* reply = RedirectFollowingReply::send(request, verb, body);
    collect(reply, maximum);
    return reply;
}

QNetworkReply* BoundedReply::send(QNetworkRequest request, const QByteArray& verb, qint64 maximum,
                                  MultipartBody* body)
{
    prepare(request);
    QNetworkReply* reply = RedirectFollowingReply::send(request, verb, body);
    collect(reply, maximum);
    return reply;
}

void BoundedReply::prepare(QNetworkRequest& request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

void BoundedReply::limitReadAhead(QNetworkReply* reply)
{
    // A reader that never sets a size of its own is held to this one.
    if (reply->readBufferSize() <= 0 || reply->readBufferSize() > kReadAhead)
        reply->setReadBufferSize(kReadAhead);
}

void BoundedReply::abort(QNetworkReply* reply)
{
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
    // One byte past the cap is what take() needs to see to refuse the answer; the transfer
    // stops there even when nothing here gets to read it.
    if (auto* redirecting = qobject_cast<RedirectFollowingReply*>(reply))
        redirecting->setMaximumBodySize(maximum + 1);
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
