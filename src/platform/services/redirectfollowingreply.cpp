#include "platform/services/redirectfollowingreply.h"

#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>

namespace platform {

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QNetworkAccessManager::Operation operationOf(const QByteArray& verb)
{
    if (verb == "GET")
        return QNetworkAccessManager::GetOperation;
    if (verb == "HEAD")
        return QNetworkAccessManager::HeadOperation;
    if (verb == "POST")
        return QNetworkAccessManager::PostOperation;
    if (verb == "PUT")
        return QNetworkAccessManager::PutOperation;
    if (verb == "DELETE")
        return QNetworkAccessManager::DeleteOperation;
    return QNetworkAccessManager::CustomOperation;
}

} // namespace

QNetworkReply* RedirectFollowingReply::send(QNetworkAccessManager& network, const QNetworkRequest& request,
                                            const QByteArray& verb, const std::optional<QByteArray>& body)
{
    return new RedirectFollowingReply(network, request, verb, body, nullptr);
}

QNetworkReply* RedirectFollowingReply::send(QNetworkAccessManager& network, const QNetworkRequest& request,
                                            const QByteArray& verb, QHttpMultiPart* body)
{
    return new RedirectFollowingReply(network, request, verb, std::nullopt, body);
}

RedirectFollowingReply::RedirectFollowingReply(QNetworkAccessManager& network, const QNetworkRequest& request,
                                               const QByteArray& verb, std::optional<QByteArray> body,
                                               QHttpMultiPart* multipart)
    : QNetworkReply(&network), m_network(&network), m_request(request), m_verb(verb), m_body(std::move(body)),
      m_multipart(multipart)
{
    setRequest(request);
    setOperation(operationOf(verb));
    // Unbuffered: the bytes wait in the hop's own buffer, the one the read-ahead bound holds to.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    startHop();
    m_starting = false;
}

RedirectFollowingReply::~RedirectFollowingReply()
{
    stopHop();
}

void RedirectFollowingReply::startHop()
{
    QNetworkRequest request = m_request;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    setUrl(request.url());
    QNetworkReply* hop = nullptr;
    if (m_multipart) {
        hop = m_network->sendCustomRequest(request, m_verb, m_multipart);
    } else if (m_body) {
        hop = m_verb == "POST"  ? m_network->post(request, *m_body)
              : m_verb == "PUT" ? m_network->put(request, *m_body)
                                : m_network->sendCustomRequest(request, m_verb, *m_body);
    } else {
        hop = m_verb == "GET"    ? m_network->get(request)
              : m_verb == "HEAD" ? m_network->head(request)
                                 : m_network->sendCustomRequest(request, m_verb);
    }
    // The hop stays the manager's child, never this reply's: the manager deletes every reply
    // among its descendants when it goes, and would delete a hop under this one twice.
    m_hop = hop;
    connect(hop, &QNetworkReply::metaDataChanged, this, &RedirectFollowingReply::hopMetaDataChanged);
    connect(hop, &QNetworkReply::readyRead, this, [this] { announce([this] { emit readyRead(); }); });
    connect(hop, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit downloadProgress(received, total); });
    connect(hop, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent, qint64 total) { emit uploadProgress(sent, total); });
    connect(hop, &QNetworkReply::finished, this, &RedirectFollowingReply::hopFinished);
    // Each hop is bounded from its start, exactly as a first request is.
    BoundedReply::limitReadAhead(hop);
    if (readBufferSize() > 0 && m_hop == hop)
        hop->setReadBufferSize(readBufferSize());
}

void RedirectFollowingReply::stopHop()
{
    QNetworkReply* hop = m_hop;
    if (!hop)
        return;
    m_hop = nullptr;
    hop->disconnect(this);
    // The parts a hop uploads live as long as it does (no later hop sends them again): the hop
    // may outlive this reply, which its reader gave them to.
    if (m_multipart) {
        if (m_multipart->parent() == this) {
            m_multipart->setParent(hop);
        }
        m_multipart = nullptr;
    }
    // Left alone and deleted, never aborted: the stack's thread may already have reported the
    // hop's end (a connection closed early), and that report reaching a reply aborted meanwhile
    // would fail it a second time. The deletion ends the transfer; until then the hop reads no
    // further than its read-ahead bound.
    hop->deleteLater();
}

void RedirectFollowingReply::hopMetaDataChanged()
{
    const int status = m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = m_hop->rawHeader("Location");
    if (isRedirect(status) && !location.isEmpty()) {
        // The redirect's own body is never read: it may be as endless as any other.
        const QUrl target = m_hop->url().resolved(QUrl::fromEncoded(location));
        const bool carriesParts = m_multipart != nullptr;
        stopHop();
        redirect(target, status, carriesParts);
        return;
    }
    copyMetaData();
    announce([this] { emit metaDataChanged(); });
}

void RedirectFollowingReply::copyMetaData()
{
    setUrl(m_hop->url());
    for (const auto attribute :
         {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
          QNetworkRequest::ConnectionEncryptedAttribute, QNetworkRequest::Http2WasUsedAttribute}) {
        setAttribute(attribute, m_hop->attribute(attribute));
    }
    for (const auto& [name, value] : m_hop->rawHeaderPairs())
        setRawHeader(name, value);
}

void RedirectFollowingReply::hopFinished()
{
    if (m_hop->error() != NoError)
        setError(m_hop->error(), m_hop->errorString());
    // A hop the stack ended itself (its time-out) is closed, and so is this reply: it has nothing
    // more to give.
    if (!m_hop->isOpen())
        QNetworkReply::close();
    end();
}

std::optional<RedirectFollowingReply::Refusal>
RedirectFollowingReply::refusalOf(const QUrl& from, const QUrl& to, int redirectsSoFar, bool bodyCanBeResent)
{
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return Refusal{
            ProtocolUnknownError,
            QStringLiteral("The server redirected the request to a \"%1:\" address, which is not followed")
                .arg(scheme)};
    }
    if (!to.isValid() || to.host().isEmpty()) {
        return Refusal{
            ProtocolFailure,
            QStringLiteral("The server redirected the request to an address that cannot be opened")};
    }
    if (from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")) {
        return Refusal{
            InsecureRedirectError,
            QStringLiteral("The server redirected the request from https to http, which is not followed")};
    }
    if (redirectsSoFar >= kMaxRedirects) {
        return Refusal{
            TooManyRedirectsError,
            QStringLiteral("The server redirected the request more than %1 times").arg(kMaxRedirects)};
    }
    if (!bodyCanBeResent) {
        return Refusal{ContentReSendError,
                       QStringLiteral("The server redirected an upload whose parts cannot be sent again")};
    }
    return std::nullopt;
}

void RedirectFollowingReply::redirect(const QUrl& target, int status, bool carriesParts)
{
    // A sign-in, a token or a key is for the host it was made for, not for wherever that one points.
    if (const auto refused =
            CredentialRule::applyToRedirect(m_request, target, status, m_verb, m_body || carriesParts)) {
        fail(InsecureRedirectError, *refused);
        return;
    }
    const bool toGet =
        status == 303 ? m_verb != "HEAD" : (status == 301 || status == 302) && m_verb == "POST";
    if (const auto refused = refusalOf(url(), target, m_redirects, toGet || !carriesParts)) {
        fail(refused->code, refused->reason);
        return;
    }
    ++m_redirects;
    if (toGet) {
        m_verb = "GET";
        m_body.reset();
        m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        m_request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
        setOperation(QNetworkAccessManager::GetOperation);
    }
    m_request.setUrl(target);
    startHop();
}

void RedirectFollowingReply::fail(NetworkError code, const QString& message)
{
    setError(code, message);
    end();
}

void RedirectFollowingReply::end()
{
    if (m_ended)
        return;
    m_ended = true;
    setFinished(true);
    announce([this] {
        if (error() != NoError)
            emit errorOccurred(error());
        emit readChannelFinished();
        emit finished();
    });
}

void RedirectFollowingReply::announce(const std::function<void()>& emitSignal)
{
    if (m_starting)
        QMetaObject::invokeMethod(this, emitSignal, Qt::QueuedConnection);
    else
        emitSignal();
}

void RedirectFollowingReply::abort()
{
    if (m_ended)
        return;
    // The hop is let go before the reader's handlers run, still under its read-ahead bound.
    stopHop();
    QNetworkReply::close();
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void RedirectFollowingReply::close()
{
    if (m_ended)
        QNetworkReply::close();
    else
        abort();
}

void RedirectFollowingReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    if (m_hop)
        m_hop->setReadBufferSize(size);
}

qint64 RedirectFollowingReply::bytesAvailable() const
{
    return QNetworkReply::bytesAvailable() + (m_hop && m_hop->isOpen() ? m_hop->bytesAvailable() : 0);
}

qint64 RedirectFollowingReply::readData(char* data, qint64 maxSize)
{
    const qint64 read = m_hop && m_hop->isOpen() ? m_hop->read(data, maxSize) : -1;
    if (read > 0)
        return read;
    return m_ended ? -1 : 0;
}

} // namespace platform
