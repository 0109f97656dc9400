/*
 * Drives one logical reply across a chain of HttpTransfer hops. The constructor arms the
 * whole-request deadline and starts the first hop. hopMetaDataChanged either copies the final
 * answer's status and headers, or stops the hop and calls redirect, which checks CredentialRule
 * and refusalOf before starting the next hop. Reads go straight to the current hop's buffer
 * through readData. The ending paths (hopFinished, fail, abort and checkDeadline) all go through
 * end, which runs once, cancels this reply's scheduled checks and emits the closing signals. While
 * the constructor runs, m_starting makes announce queue signals, so the caller can connect first.
 */
#include "platform/services/redirectfollowingreply.h"

#include "platform/foundation/scheduler.h"
#include "platform/services/credentialrule.h"
#include "platform/services/httptransfer.h"
#include "platform/services/httptransport.h"
#include "platform/services/multipartbody.h"
#include "platform/services/requestdeadline.h"

#include <QNetworkAccessManager>

namespace platform {

namespace {

// These are the only statuses followed; any other status, 300 and 304 included, is treated as the
// final answer and copied by copyMetaData.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Gives operation() the value an access-manager reply would have; any verb not listed, PATCH for
// one, is reported as CustomOperation.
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

QString authorityOf(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

// How often a reply past its deadline looks again while its reader holds the answer back.
constexpr double kHeldRecheck = 1.0;

} // namespace

QNetworkReply* RedirectFollowingReply::send(const QNetworkRequest& request, const QByteArray& verb,
                                            const std::optional<QByteArray>& body)
{
    // Made without a parent: whoever takes the returned pointer owns the reply.
    return new RedirectFollowingReply(request, verb, body, nullptr);
}

QNetworkReply* RedirectFollowingReply::send(const QNetworkRequest& request, const QByteArray& verb,
                                            MultipartBody* body)
{
    auto* reply = new RedirectFollowingReply(request, verb, std::nullopt, body);
    // Parented to the reply, so the parts live as long as every hop that may send them.
    if (body)
        body->setParent(reply);
    return reply;
}

RedirectFollowingReply::RedirectFollowingReply(const QNetworkRequest& request, const QByteArray& verb,
                                               std::optional<QByteArray> body, MultipartBody* multipart)
    : m_request(request), m_transport(&HttpTransport::shared()), m_firstUrl(request.url()),
      m_deadline(requestDeadline(request)), m_verb(verb), m_body(std::move(body)), m_multipart(multipart)
{
    // setRequest and setOperation make request() and operation() answer as they would for a reply
    // from the access manager.
    setRequest(request);
    setOperation(operationOf(verb));
    // Unbuffered: the bytes wait in the hop's own buffer, the one the read-ahead bound holds to.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The wall clock starts with the reply, so that checkDeadline can measure the time that really
    // passed.
    m_sinceSent.start();
    // A deadline of 0 (none set, see requestDeadline) arms nothing; the reply then ends only
    // through its hops, an abort or an error.
    if (m_deadline > 0)
        armDeadline(m_deadline);
    startHop();
    // Cleared only after startHop: signals raised during construction are queued by announce
    // instead of being emitted to no handler.
    m_starting = false;
}

RedirectFollowingReply::~RedirectFollowingReply()
{
    // A deadline check still scheduled would otherwise call checkDeadline on a destroyed reply.
    if (Scheduler* s = m_transport->scheduler())
        s->cancelAll(this);
    // The hop is this reply's child and goes with it, its connection closed first.
    if (m_hop)
        m_hop->stop();
}

void RedirectFollowingReply::armDeadline(double delay)
{
    // With no scheduler on this transport the deadline is never armed.
    if (Scheduler* s = m_transport->scheduler())
        s->after(
            delay, this, [this] { checkDeadline(); }, QStringLiteral("deadline"));
}

void RedirectFollowingReply::checkDeadline()
{
    if (m_ended)
        return;
    // m_readWhileOverdue is set by readData once the reader has taken bytes after the deadline;
    // from then on this branch is skipped and the reply ends.
    if (m_hop && m_hop->isHeldByReader() && !m_readWhileOverdue) {
        // Past its deadline while waiting for its reader: it ends once the reader has taken
        // what waits (readData), whatever the server sends meanwhile.
        m_overdue = true;
        armDeadline(kHeldRecheck);
        return;
    }
    // Example: deadline 60 s, the scheduler's clock fires at 60 s but only 45 s of wall time have
    // passed; wallLeft is 15 and the check is armed again for 15 s.
    if (HttpTransfer::alsoWaitsRealTime()) {
        // The show's clock runs ahead of the wall's: the server is given the time it really had.
        const double wallLeft = m_deadline - double(m_sinceSent.elapsed()) / 1000.0;
        if (wallLeft > 0) {
            armDeadline(wallLeft);
            return;
        }
    }
    // Stopped first, so the hop, now disconnected, cannot reach hopFinished after fail has ended
    // the reply.
    stopHop();
    fail(platform::kDeadlineError,
         QStringLiteral("The server took longer than %1 seconds to answer in full").arg(m_deadline));
}

void RedirectFollowingReply::setMaximumBodySize(qint64 bytes)
{
    m_maximumBody = bytes;
    // Applied to the running hop as well; later hops get it in startHop.
    if (m_hop)
        m_hop->setMaximumBodySize(bytes);
}

void RedirectFollowingReply::startHop()
{
    // url() follows the hop being sent, so redirect's refusalOf compares the target with the
    // current hop's address, not with the first one.
    setUrl(m_request.url());
    HttpTransfer::Request request;
    request.url = m_request.url();
    request.verb = m_verb;
    // Every raw header of m_request is copied, so the content headers that redirect cleared stay
    // off this hop.
    for (const QByteArray& name : m_request.rawHeaderList())
        request.headers.append({name, m_request.rawHeader(name)});
    request.body = m_body;
    request.multipart = m_multipart;
    // transferTimeout is a silence limit for each hop; it is 0 when the request set none.
    request.silenceTimeoutMs = m_request.transferTimeout();
    auto* hop = new HttpTransfer(std::move(request), this);
    m_hop = hop;
    hop->setMaximumBodySize(m_maximumBody);
    // A read buffer size of 0 is Qt's unlimited, so no read-ahead bound is passed then.
    if (readBufferSize() > 0)
        hop->setReadAhead(readBufferSize());
    connect(hop, &HttpTransfer::metaDataChanged, this, &RedirectFollowingReply::hopMetaDataChanged);
    // readyRead also goes through announce, so one raised during construction still reaches a
    // handler that was connected after send returned.
    connect(hop, &HttpTransfer::readyRead, this, [this] { announce([this] { emit readyRead(); }); });
    connect(hop, &HttpTransfer::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit downloadProgress(received, total); });
    connect(hop, &HttpTransfer::uploadProgress, this,
            [this](qint64 sent, qint64 total) { emit uploadProgress(sent, total); });
    connect(hop, &HttpTransfer::finished, this, &RedirectFollowingReply::hopFinished);
}

void RedirectFollowingReply::stopHop()
{
    // m_hop is cleared and the hop disconnected before it stops, so none of its late signals
    // re-enter hopFinished or hopMetaDataChanged.
    HttpTransfer* hop = m_hop;
    if (!hop)
        return;
    m_hop = nullptr;
    hop->disconnect(this);
    // Ended here and now, connection and all: nothing more is read for it, however long the
    // event loop takes to get to the deletion.
    hop->stop();
    hop->deleteLater();
}

void RedirectFollowingReply::hopMetaDataChanged()
{
    // Runs each time the hop's headers arrive; a redirect's headers are consumed here and never
    // reach the reader.
    const int status = m_hop->status();
    const QByteArray location = m_hop->header("Location");
    if (isRedirect(status) && !location.isEmpty()) {
        // The redirect's own body is never read: it may be as endless as any other.
        const QUrl target = m_hop->url().resolved(QUrl::fromEncoded(location));
        // Taken before stopHop: redirect needs it to decide whether the body can go again.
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
    // A status of 0 or below (no status line yet) leaves the status and reason attributes unset.
    if (m_hop->status() > 0) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_hop->status());
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_hop->reasonPhrase()));
    }
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute,
                 m_hop->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
    for (const auto& [name, value] : m_hop->headers())
        setRawHeader(name, value);
}

void RedirectFollowingReply::hopFinished()
{
    // Only the final hop gets here; hops stopped at a redirect were disconnected by stopHop.
    if (m_hop->error() != NoError) {
        QString words = m_hop->errorString();
        // Sent on elsewhere, the failure is that host's: the reader is told how it got there.
        if (const QString from = authorityOf(m_firstUrl), to = authorityOf(m_hop->url()); from != to)
            words += QStringLiteral(" after being sent on from %1 to %2").arg(from, to);
        setError(m_hop->error(), words);
    }
    end();
}

std::optional<RedirectFollowingReply::Refusal>
RedirectFollowingReply::refusalOf(const QUrl& from, const QUrl& to, int redirectsSoFar, bool bodyCanBeResent)
{
    // The checks run in order and the first refusal wins: a mailto: target is reported as an
    // unknown protocol even after ten redirects.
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
    // redirectsSoFar counts the redirects already followed: with kMaxRedirects at 10, the 11th
    // redirect is refused.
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
        // The reason text is CredentialRule's own.
        fail(InsecureRedirectError, *refused);
        return;
    }
    // Example: a POST answered with 302 goes on as a GET; a PUT answered with 302 keeps its verb
    // and body; a HEAD answered with 303 stays a HEAD.
    const bool toGet =
        status == 303 ? m_verb != "HEAD" : (status == 301 || status == 302) && m_verb == "POST";
    // The body can go again when the next hop drops it or when it has no multipart parts; a plain
    // byte body stays in m_body and is resent.
    if (const auto refused = refusalOf(url(), target, m_redirects, toGet || !carriesParts)) {
        fail(refused->code, refused->reason);
        return;
    }
    ++m_redirects;
    // Content-Type and Content-Length are cleared, since the GET carries no body.
    if (toGet) {
        m_verb = "GET";
        m_body.reset();
        m_multipart = nullptr;
        m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        m_request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
        setOperation(QNetworkAccessManager::GetOperation);
    }
    // startHop builds the next hop from m_request, so the URL and the changes above must be in
    // place first.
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
    // A deadline, an abort and a hop's finish may each reach end; only the first one is reported.
    if (m_ended)
        return;
    m_ended = true;
    // Cancels the pending deadline check, so it cannot fire after the reply has finished.
    if (Scheduler* s = m_transport->scheduler())
        s->cancelAll(this);
    setFinished(true);
    // finished comes last, after the error and the end of data have both been signalled.
    announce([this] {
        if (error() != NoError)
            emit errorOccurred(error());
        emit readChannelFinished();
        emit finished();
    });
}

void RedirectFollowingReply::announce(const std::function<void()>& emitSignal)
{
    // A queued call runs from the event loop, after send has returned and the caller has
    // connected.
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
    // Closes the device before fail emits finished, so bytesAvailable reports nothing to the
    // reader's handlers.
    QNetworkReply::close();
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void RedirectFollowingReply::close()
{
    // Once the reply has ended, close only shuts the device; before that, closing cancels the
    // transfer.
    if (m_ended)
        QNetworkReply::close();
    else
        abort();
}

void RedirectFollowingReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    // The new bound also holds for the running hop.
    if (m_hop)
        m_hop->setReadAhead(size);
}

qint64 RedirectFollowingReply::bytesAvailable() const
{
    // The hop's bytes count only while this device is open; after close or abort none are
    // reported.
    return QNetworkReply::bytesAvailable() + (m_hop && isOpen() ? m_hop->bytesAvailable() : 0);
}

qint64 RedirectFollowingReply::readData(char* data, qint64 maxSize)
{
    // With no hop (between stopHop and an end), the result falls through: 0 tells the reader to
    // wait, and -1 after end marks the end of data.
    const qint64 read = m_hop ? m_hop->read(data, maxSize) : -1;
    if (read > 0) {
        if (m_overdue && !m_readWhileOverdue) {
            // Ended from the event loop, not inside the reader's own read.
            m_readWhileOverdue = true;
            // A zero delay runs checkDeadline from the scheduler after this read returns, and with
            // m_readWhileOverdue now set it ends the reply there.
            armDeadline(0);
        }
        return read;
    }
    return m_ended ? -1 : 0;
}

} // namespace platform
