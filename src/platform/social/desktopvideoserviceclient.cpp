/*
 * Uploads a movie and its metadata entry to the video service over HTTP. insertEntry files an
 * Upload under a new ticket and, from the event loop, either signs in first (when a user name is
 * set) or sends at once. signIn's answer supplies the token that send puts in the Authorization
 * header. send posts a multipart/related body, the Atom entry from entryDocument and then the
 * movie file, and sent resends once on 503 when m_retry is set, otherwise turning the answer into
 * a VideoUploadResult. finish and cancel both take the ticket out of m_uploads, so each completion
 * runs at most once and late replies find nothing to act on.
 */
#include "platform/social/desktopvideoserviceclient.h"

#include "platform/services/boundedreply.h"
#include "platform/services/credentialrule.h"
#include "platform/services/multipartbody.h"
#include "platform/services/requestdeadline.h"
#include "platform/social/serviceanswers.h"
#include "platform/social/servicetransfers.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamWriter>

namespace platform {

namespace {
// A function-local static, so setHost changes the host for every client at once; it starts on the
// loopback address.
QString& configuredHost()
{
    static QString host = QStringLiteral("127.0.0.1:18080");
    return host;
}

QString baseAddress()
{
    const QString host = configuredHost();
    return host.contains(QLatin1String("://")) ? host : QStringLiteral("http://") + host;
}

// A silent connection is given up after this long; a long upload that keeps moving is not, until
// its deadline, which grows with the movie.
constexpr int kTransferTimeoutMs = 60000;
// A sign-in answer or an entry is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
// The only status that sent treats as worth a resend.
constexpr int kServiceBusy = 503;

// Builds a result without setting ok, carrying the description and, only when one is given, a
// failure reason.
VideoUploadResult failureWith(const QString& description, const QString& reason = {})
{
    VideoUploadResult result;
    result.errorUserInfo.insert(QStringLiteral("NSLocalizedDescription"), description);
    if (!reason.isEmpty()) {
        result.errorUserInfo.insert(QStringLiteral("NSLocalizedFailureReason"), reason);
    }
    return result;
}

// An empty array when the reply has no BoundedReply attached.
QByteArray readAnswer(QNetworkReply* reply)
{
    BoundedReply* body = BoundedReply::of(reply);
    return body ? body->body() : QByteArray();
}

// False when the reply has no BoundedReply attached.
bool tooLarge(QNetworkReply* reply)
{
    const BoundedReply* body = BoundedReply::of(reply);
    return body && body->tooLarge();
}
} // namespace

// One upload's state from sign-in to completion; reply is the request now in flight, which every
// handler compares against so that a superseded or cancelled reply is ignored, and retries counts
// 503 resends.
struct DesktopVideoServiceClient::Upload
{
    VideoUploadEntry entry;
    QUrl url;
    Progress progress;
    Completion completion;
    QString token;
    QPointer<QNetworkReply> reply;
    int retries = 0;
    ServiceTransfers::Token transfer;
};

DesktopVideoServiceClient::DesktopVideoServiceClient() = default;

// Disconnecting before abort keeps the abort's finished signal from reaching signedIn or sent on a
// client being destroyed; no completion is called.
DesktopVideoServiceClient::~DesktopVideoServiceClient()
{
    for (const auto& upload : std::as_const(m_uploads)) {
        if (upload->reply) {
            upload->reply->disconnect(this);
            upload->reply->abort();
        }
    }
}

void DesktopVideoServiceClient::setHost(const QString& host)
{
    configuredHost() = host.trimmed();
}

QString DesktopVideoServiceClient::host()
{
    return configuredHost();
}

void DesktopVideoServiceClient::setUserCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

QUrl DesktopVideoServiceClient::uploadUrlForUser(const QString& user) const
{
    // The user name is percent-encoded so it stays a single path segment: "a b/c" becomes
    // "a%20b%2Fc".
    return QUrl(baseAddress() + QStringLiteral("/feeds/api/users/") +
                QString::fromLatin1(QUrl::toPercentEncoding(user)) + QStringLiteral("/uploads"));
}

QByteArray DesktopVideoServiceClient::entryDocument(const VideoUploadEntry& entry)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("entry"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    xml.writeNamespace(QStringLiteral("http://search.yahoo.com/mrss/"), QStringLiteral("media"));
    xml.writeStartElement(QStringLiteral("media:group"));
    xml.writeStartElement(QStringLiteral("media:title"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    xml.writeCharacters(entry.title);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("media:description"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    xml.writeCharacters(entry.description);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("media:category"));
    xml.writeAttribute(QStringLiteral("scheme"), QStringLiteral("urn:video-service:categories"));
    xml.writeCharacters(entry.category);
    xml.writeEndElement();
    // Keywords {"cats", "funny"} become "cats, funny".
    xml.writeTextElement(QStringLiteral("media:keywords"), entry.keywords.join(QStringLiteral(", ")));
    // The private flag is an empty element, written only when isPrivate is set.
    if (entry.isPrivate) {
        xml.writeEmptyElement(QStringLiteral("media:private"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

VideoServiceClient::Ticket DesktopVideoServiceClient::insertEntry(const VideoUploadEntry& entry,
                                                                  const QUrl& uploadUrl, Progress progress,
                                                                  Completion completion)
{
    // Tickets come from a counter that only grows, so each insertEntry gets its own.
    const Ticket ticket = m_nextTicket++;
    auto upload = std::make_shared<Upload>();
    upload->entry = entry;
    upload->url = uploadUrl;
    upload->progress = std::move(progress);
    upload->completion = std::move(completion);
    m_uploads.insert(ticket, upload);
    // Started from the event loop: the caller keeps the ticket before anything can be reported.
    QMetaObject::invokeMethod(
        this,
        [this, ticket] {
            // A cancel that runs before this queued call has already removed the ticket, so
            // nothing starts.
            if (!m_uploads.contains(ticket)) {
                return;
            }
            // Without a user name there is no sign-in and the upload goes out with no token.
            if (m_user.isEmpty()) {
                send(ticket);
            } else {
                signIn(ticket);
            }
        },
        Qt::QueuedConnection);
    return ticket;
}

void DesktopVideoServiceClient::signIn(Ticket ticket)
{
    QNetworkRequest request(QUrl(baseAddress() + QStringLiteral("/accounts/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTransferTimeoutMs);
    // Each field is percent-encoded so an "&" or "=" in the password cannot split the form.
    const QByteArray form = "user=" + QUrl::toPercentEncoding(m_user) +
                            "&password=" + QUrl::toPercentEncoding(m_password) +
                            "&key=" + QUrl::toPercentEncoding(m_developerKey);
    CredentialRule::markBody(request, CredentialRule::Body::Secret);
    setRequestDeadline(request,
                       transferDeadline(kTransferTimeoutMs / 1000.0, kSmallAnswerBytes, form.size()));
    QNetworkReply* reply = BoundedReply::send(request, "POST", kMaxAnswerBytes, form);
    // Recording the reply lets signedIn recognise it and lets cancel abort it.
    m_uploads.value(ticket)->reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, ticket, reply] { signedIn(ticket, reply); });
}

void DesktopVideoServiceClient::signedIn(Ticket ticket, QNetworkReply* reply)
{
    // Scheduled first so the reply is freed on every return below.
    reply->deleteLater();
    const auto upload = m_uploads.value(ticket);
    // A missing ticket means finish or cancel already ran; a different reply means this one was
    // superseded.
    if (!upload || upload->reply != reply) {
        return;
    }
    const QByteArray body = readAnswer(reply);
    // Checked before the error: an over-long answer is reported as unreadable whatever its status.
    if (tooLarge(reply)) {
        finish(ticket, failureWith(QStringLiteral("The video service's sign-in answer could not be read."),
                                   BoundedReply::of(reply)->tooLargeMessage()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(ticket, failureOf(reply, body));
        return;
    }
    // The last "Auth=" line wins: "SID=x\nAuth=abc\n" gives the token "abc".
    for (const QByteArray& line : body.split('\n')) {
        if (line.startsWith("Auth=")) {
            upload->token = QString::fromUtf8(line.mid(5).trimmed());
        }
    }
    // A missing or empty Auth line fails the upload instead of sending it unsigned.
    if (upload->token.isEmpty()) {
        finish(ticket, failureWith(QStringLiteral("The video service's sign-in answer could not be read.")));
        return;
    }
    send(ticket);
}

void DesktopVideoServiceClient::send(Ticket ticket)
{
    const auto upload = m_uploads.value(ticket);
    // The file is opened before anything is built, so an unreadable path fails at once with the
    // path as the reason.
    auto* movie = new QFile(upload->entry.filePath);
    if (!movie->open(QIODevice::ReadOnly)) {
        delete movie;
        finish(ticket, failureWith(QStringLiteral("The movie cannot be read."), upload->entry.filePath));
        return;
    }
    auto* parts = new MultipartBody(MultipartBody::Kind::Related);
    // The file becomes a child of the body, so it is freed with the body.
    movie->setParent(parts);
    MultipartBody::Part entryPart;
    entryPart.addHeader("Content-Type", "application/atom+xml; charset=UTF-8");
    entryPart.body = entryDocument(upload->entry);
    parts->append(std::move(entryPart));
    MultipartBody::Part moviePart;
    moviePart.addHeader("Content-Type", upload->entry.mimeType.toUtf8());
    moviePart.addHeader("Content-Transfer-Encoding", "binary");
    moviePart.device = movie;
    parts->append(std::move(moviePart));

    QNetworkRequest request(upload->url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Only a signed-in upload carries the bearer token; the developer key and slug are always
    // sent.
    if (!upload->token.isEmpty()) {
        CredentialRule::setCredentialHeader(request, "Authorization", "Bearer " + upload->token.toUtf8());
    }
    CredentialRule::setCredentialHeader(request, "X-Developer-Key", m_developerKey.toUtf8());
    CredentialRule::setCredentialHeader(request, "Slug", QUrl::toPercentEncoding(upload->entry.slug));
    CredentialRule::markBody(request, CredentialRule::Body::Plain);
    // The deadline grows with the movie's size, so a large upload that keeps moving is not cut off
    // early.
    setRequestDeadline(request,
                       transferDeadline(kTransferTimeoutMs / 1000.0, kSmallAnswerBytes, movie->size()));
    QNetworkReply* reply = BoundedReply::send(request, "POST", kMaxAnswerBytes, parts);
    upload->reply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, [this, ticket, reply](qint64 sent, qint64 total) {
        const auto u = m_uploads.value(ticket);
        // Reports from a superseded reply, or with an unknown total (0 or -1), are dropped.
        if (u && u->reply == reply && u->progress && total > 0) {
            u->progress(sent, total);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, ticket, reply] { sent(ticket, reply); });
}

void DesktopVideoServiceClient::sent(Ticket ticket, QNetworkReply* reply)
{
    reply->deleteLater();
    const auto upload = m_uploads.value(ticket);
    if (!upload || upload->reply != reply) {
        return;
    }
    const QByteArray body = readAnswer(reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before size and error: retries goes from 0 to 1 on the first 503 and a second 503
    // falls through to failure; the resend keeps the token and opens the file anew.
    if (status == kServiceBusy && m_retry && upload->retries < 1) {
        ++upload->retries;
        send(ticket);
        return;
    }
    if (tooLarge(reply)) {
        finish(ticket, failureWith(QStringLiteral("The video service's answer could not be read."),
                                   BoundedReply::of(reply)->tooLargeMessage()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(ticket, failureOf(reply, body));
        return;
    }
    const auto links = ServiceAnswers::entryLinks(QString::fromUtf8(body));
    // A success status alone is not enough; an answer without readable links fails.
    if (!links.readable) {
        finish(ticket, failureWith(QStringLiteral("The video service's answer could not be read."),
                                   QStringLiteral("The uploaded entry has no readable links.")));
        return;
    }
    VideoUploadResult result;
    result.ok = true;
    result.entryXml = QString::fromUtf8(body);
    result.selfLink = links.selfLink;
    result.firstLink = links.firstLink;
    finish(ticket, result);
}

VideoUploadResult DesktopVideoServiceClient::failureOf(QNetworkReply* reply, const QByteArray& body)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 400) {
        // No answer, or one that broke off (a reset, a bad chunk, a cut, a refused redirect): what
        // went wrong, never the status that began it.
        return failureWith(reply->errorString());
    }
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Status 404 with phrase "Not Found" gives "The video service answered 404 Not Found.";
    // simplified drops the trailing space when the phrase is empty.
    VideoUploadResult result =
        failureWith(QStringLiteral("The video service answered %1 %2.").arg(status).arg(phrase).simplified(),
                    reply->errorString());
    // The service's own error code, when the body carries one, is added under "error".
    if (const QString code = ServiceAnswers::errorCode(QString::fromUtf8(body)); !code.isEmpty()) {
        result.errorUserInfo.insert(QStringLiteral("error"), code);
    }
    return result;
}

void DesktopVideoServiceClient::finish(Ticket ticket, const VideoUploadResult& result)
{
    // take removes the ticket before the completion runs, so a completion cannot run twice, and a
    // finished handler arriving later finds no ticket.
    const auto upload = m_uploads.take(ticket);
    if (upload && upload->completion) {
        upload->completion(result);
    }
}

void DesktopVideoServiceClient::cancel(Ticket ticket)
{
    // No completion runs on cancel; the reply is disconnected before abort so sent or signedIn
    // never sees it, and is freed here because those handlers would have done it.
    const auto upload = m_uploads.take(ticket);
    if (upload && upload->reply) {
        upload->reply->disconnect(this);
        upload->reply->abort();
        upload->reply->deleteLater();
    }
}

} // namespace platform
