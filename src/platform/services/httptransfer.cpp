/*
 * Runs one HTTP request through libcurl, or answers a data: address on the spot, and presents the
 * result the way a QNetworkReply reader expects: status, headers, a read() buffer and signals. The
 * constructor configures an easy handle and hands it to the shared HttpTransport. libcurl then
 * calls onHeader, onWrite, onRead and onSeek, which only record state and raise the *ToTell flags;
 * pending() asks the transport to run dispatch() later, which emits the signals in a fixed order.
 * curlDone() turns libcurl's result and the status into a single fail() call that releases the
 * handle, and stop() and the destructor release it too. Received bytes are bounded by a read-ahead
 * that pauses receiving, and two scheduler checks end a silent or a slow transfer.
 */
#include "platform/services/httptransfer.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/scheduler.h"
#include "platform/services/httptransport.h"
#include "platform/services/multipartbody.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

// Process-wide switch read by realTimeLeft(). It is off unless setAlsoWaitRealTime(true) is
// called, so by default only the program's Clock decides the time-outs.
std::atomic<bool> alsoWaitRealTime{false};

// Whether the wall has not yet seen `seconds` pass since `timer` started (never, unless asked).
bool realTimeLeft(const QElapsedTimer& timer, double seconds)
{
    // Example: with the switch on, seconds 30 and a timer started 12 s ago, 12000 < 30000 gives
    // true, and the caller re-arms its check instead of judging.
    return alsoWaitRealTime && timer.isValid() && timer.elapsed() < qint64(seconds * 1000);
}

// The error a status stands for, as the program's readers know them.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    // Only 4xx and 5xx statuses become errors; 1xx to 3xx fall to NoError, so a final 304 or an
    // unfollowed 302 completes normally. Example: 502 is not listed and is above 500, so it gives
    // UnknownServerError; 429 gives UnknownContentError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

} // namespace

HttpTransfer::HttpTransfer(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_transport(&HttpTransport::shared())
{
    // Runs from the constructor, so the request is already handed to the transport, or a data:
    // answer already queued for dispatch(), when the caller gets the object.
    start();
}

QByteArray HttpTransfer::defaultUserAgent()
{
    const QString name = QGuiApplication::applicationDisplayName();
    const QString version = QCoreApplication::applicationVersion();
    // Gives "name/version", or the name alone when there is no version. An empty result sets no
    // agent at all, so libcurl's default applies.
    return (version.isEmpty() ? name : name + QLatin1Char('/') + version).toUtf8();
}

// Maps a libcurl result to the reader's error code and words. osError tells a refused or cut
// connection from other failures, and headersDone tells an over-long header line from a real
// memory shortage. Codes not listed become UnknownNetworkError with the number in the words.
HttpTransfer::Failure HttpTransfer::failureOf(int curlCode, long osError, bool headersDone,
                                              const QString& host)
{
    using E = QNetworkReply::NetworkError;
    const QString cut = QStringLiteral("The connection was cut before the answer was complete");
    const QString malformed = QStringLiteral("The server's answer was malformed");
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        return {E::NoError, {}};
    case CURLE_COULDNT_CONNECT:
        // The words the user is shown for the common case are the system's own.
        return {E::ConnectionRefusedError,
                osError == ECONNREFUSED ? QStringLiteral("Connection refused")
                                        : QStringLiteral("The server %1 could not be reached").arg(host)};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {E::HostNotFoundError, QStringLiteral("The server %1 could not be found").arg(host)};
    case CURLE_OPERATION_TIMEDOUT:
        return {E::TimeoutError, QStringLiteral("The server %1 did not answer in time").arg(host)};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {E::ProtocolUnknownError, QStringLiteral("The address cannot be opened")};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return {E::SslHandshakeFailedError,
                QStringLiteral("The secure connection to %1 could not be made").arg(host)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return {E::SslHandshakeFailedError,
                QStringLiteral("The certificate of %1 cannot be trusted").arg(host)};
    case CURLE_GOT_NOTHING:
        return {E::RemoteHostClosedError,
                QStringLiteral("The server closed the connection without answering")};
    case CURLE_SEND_ERROR:
        return {E::RemoteHostClosedError,
                QStringLiteral("The connection was cut while the request was being sent")};
    case CURLE_PARTIAL_FILE:
        return {E::RemoteHostClosedError, cut};
    case CURLE_RECV_ERROR:
        // A connection the system saw fail was cut; one that did not fail carried an answer
        // libcurl could not follow (a broken chunk).
        return osError != 0 ? Failure{E::RemoteHostClosedError, cut} : Failure{E::ProtocolFailure, malformed};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
        return {E::ProtocolFailure, malformed};
    case CURLE_OUT_OF_MEMORY:
        // libcurl refuses a header line longer than it keeps as out of memory.
        if (!headersDone)
            return {E::ProtocolFailure, QStringLiteral("The server's answer had a header too long to read")};
        return {E::UnknownNetworkError, QStringLiteral("There was not enough memory for the answer")};
    case CURLE_READ_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return {E::UnknownNetworkError, QStringLiteral("The request's body could not be read")};
    case CURLE_SEND_FAIL_REWIND:
        return {E::ContentReSendError, QStringLiteral("The request's body could not be sent again")};
    default:
        break;
    }
    return {E::UnknownNetworkError, QStringLiteral("The transfer failed (error %1)").arg(curlCode)};
}

HttpTransfer::~HttpTransfer()
{
    stop();
}

void HttpTransfer::start()
{
    // A data: address never reaches libcurl: no handle, header list or timer is made, so release()
    // has no libcurl handle to free.
    if (m_request.url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        startDataUrl();
        return;
    }
    CURL* c = curl_easy_init();
    m_curl = c;
    // libcurl writes its own failure text into this buffer, which must outlive the handle;
    // release() frees it after curl_easy_cleanup().
    m_errorBuffer = new char[CURL_ERROR_SIZE];
    m_errorBuffer[0] = '\0';
    // CURLOPT_PRIVATE lets the code that drives the handle find this transfer again from the CURL
    // pointer alone.
    curl_easy_setopt(c, CURLOPT_PRIVATE, this);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, m_request.url.toEncoded().constData());
    // Only http and https are allowed. Redirects are not followed: a 3xx ends this transfer with
    // that status, which errorOfStatus() treats as success.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // No proxy from the environment: the program talks to the hosts it names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The answer is handed over as it came; its reader decodes what it asked for.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Bounds how much libcurl hands to onWrite in one call.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveSize);
    // The platform's own name for requests that give none; a sender's User-Agent header wins.
    if (const QByteArray agent = defaultUserAgent(); !agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpTransfer::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);

    curl_slist* list = nullptr;
    bool typed = false;
    for (const auto& [name, value] : std::as_const(m_request.headers)) {
        // Empty values are headers taken away; the length is the transfer's own.
        if (value.isEmpty() || name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
            name.compare("Host", Qt::CaseInsensitive) == 0)
            continue;
        // Remembers a caller's Content-Type, so that a multipart body's own type is added only
        // when none was given.
        typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
    }
    if (m_request.multipart && !typed)
        list = curl_slist_append(
            list, QByteArray("Content-Type: " + m_request.multipart->contentType()).constData());
    // The body goes at once, without waiting for a go-ahead few servers send.
    list = curl_slist_append(list, "Expect:");
    // Kept so release() can free it; libcurl uses the list as given and needs it for as long as
    // the handle lives.
    m_headerList = list;
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    const QByteArray& verb = m_request.verb;
    // Any body makes the request a POST with read and seek callbacks, and a verb other than POST
    // renames the method through CUSTOMREQUEST. Without a body, HEAD asks for no body, GET is set
    // explicitly, and any other verb is sent by name.
    if (m_request.body || m_request.multipart) {
        if (m_request.multipart) {
            // Every device of the body is read from its start, or the request is not sent.
            if (!m_request.multipart->rewind()) {
                fail(QNetworkReply::UnknownNetworkError,
                     QStringLiteral("The request's body could not be read from its start"));
                return;
            }
            m_bodySize = m_request.multipart->size();
            // moreToRead lifts the send pause that onRead sets when the device had nothing ready;
            // release() disconnects it again.
            connect(m_request.multipart, &MultipartBody::moreToRead, this, &HttpTransfer::resumeSending);
        } else {
            m_bodySize = m_request.body->size();
        }
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &HttpTransfer::onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, this);
        curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, &HttpTransfer::onSeek);
        curl_easy_setopt(c, CURLOPT_SEEKDATA, this);
        // The whole body size is given to libcurl before sending; onRead counts m_bodySent against
        // it to find the end.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_bodySize));
        if (verb != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.constData());
    } else if (verb == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (verb == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.constData());
    }

    // Both clocks start at the send, so a server that never answers at all is judged from here,
    // not from a first byte.
    m_realSinceMoved.start();
    m_lastMoved = Clock::shared().now();
    // With a silence time-out, the speed window waits until bytes move (onRead or onHeader start
    // it). Without one, the speed rule covers the wait for the answer from the start.
    if (m_request.silenceTimeoutMs > 0)
        armSilenceCheck(m_request.silenceTimeoutMs / 1000.0);
    else
        startSpeedWindow(); // without a time-out of its own, the wait for the answer is judged too
    // Handed to the shared transport only after every option, callback and header is set.
    m_transport->add(c);
}

// An answer carried in the address itself, as the network stack gives one.
void HttpTransfer::startDataUrl()
{
    const QByteArray text = m_request.url.toEncoded();
    // Example: "data:text/plain,a%20b" gives head "text/plain" (taken from index 5, past "data:"),
    // a body of "a b" after percent decoding, Content-Type "text/plain" and Content-Length 3.
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("The data address carries no data"));
        return;
    }
    const QByteArray head = text.mid(5, comma - 5);
    const QByteArray data = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    // A ";base64" head has its data decoded after the percent decoding, and the marker is chopped
    // from the Content-Type.
    m_buffer = head.endsWith(";base64") ? QByteArray::fromBase64(data) : data;
    m_received = m_buffer.size();
    m_headersDone = true;
    m_headers.append({"Content-Type", head.endsWith(";base64") ? head.chopped(7) : head});
    m_headers.append({"Content-Length", QByteArray::number(m_buffer.size())});
    m_finished = true;
    // The next dispatch() reports everything at once: metaDataChanged, downloadProgress, readyRead
    // when bytes wait, then finished.
    m_metaToTell = m_bytesToTell = m_endToTell = true;
    pending();
}

void HttpTransfer::stop()
{
    // Set before release(), so any later dispatch() emits nothing and onWrite refuses further
    // data.
    m_stopped = true;
    release();
}

Scheduler* HttpTransfer::scheduler() const
{
    return m_transport->scheduler();
}

void HttpTransfer::release()
{
    // Cancels this transfer's pending silence and speed checks first, so no check fires on a
    // released transfer.
    if (Scheduler* s = scheduler())
        s->cancelAll(this);
    if (m_request.multipart)
        disconnect(m_request.multipart, nullptr, this, nullptr);
    if (m_curl) {
        // Taken from the transport before curl_easy_cleanup() frees it; the pointer is nulled so a
        // second release() skips it.
        m_transport->remove(m_curl);
        curl_easy_cleanup(easy(m_curl));
        m_curl = nullptr;
    }
    if (m_headerList) {
        curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
        m_headerList = nullptr;
    }
    delete[] m_errorBuffer;
    m_errorBuffer = nullptr;
}

void HttpTransfer::setReadAhead(qint64 bytes)
{
    // Zero or less restores kDefaultReadAhead. A larger bound may let a paused receive go on at
    // once through resume().
    m_readAhead = bytes > 0 ? bytes : kDefaultReadAhead;
    resume();
}

QByteArray HttpTransfer::header(const QByteArray& name) const
{
    // Names compare without case. onHeader has already joined repeated headers, so the first match
    // holds all of their values.
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

qint64 HttpTransfer::read(char* data, qint64 maximum)
{
    // Copies from m_readPos on. Once the reader reaches the end, the buffer is emptied but keeps
    // its capacity, so the next onWrite appends from the start.
    const qint64 n = std::min(maximum, bytesAvailable());
    if (n > 0) {
        std::memcpy(data, m_buffer.constData() + m_readPos, size_t(n));
        m_readPos += n;
        if (m_readPos == m_buffer.size()) {
            // Emptied, its room kept for what comes next.
            m_buffer.resize(0);
            m_readPos = 0;
        }
    }
    // Every read may bring the waiting bytes under the read-ahead, and so let a paused receive go
    // on.
    resume();
    return n;
}

// Lets a transfer the reader held back go on once it has taken what waited.
void HttpTransfer::resume()
{
    // Stays paused while m_readAhead bytes or more still wait, so the bound holds; there is
    // nothing to resume once the handle is gone.
    if (!m_paused || !m_curl || bytesAvailable() >= m_readAhead)
        return;
    m_paused = false;
    if (m_readPos > 0) {
        // The consumed front is dropped before libcurl refills the buffer, so it holds only unread
        // bytes.
        m_buffer.remove(0, m_readPos);
        m_readPos = 0;
    }
    // libcurl hands over what it held at once, inside this call, to onWrite (which only keeps it),
    // and asks its timer to run the transfer again.
    applyPause();
    pending();
}

void HttpTransfer::resumeSending()
{
    // Nothing to do unless onRead paused sending, or after release() has freed the handle.
    if (!m_sendPaused || !m_curl)
        return;
    m_sendPaused = false;
    applyPause();
}

void HttpTransfer::applyPause()
{
    // Each direction keeps its own pause: lifting one must not lift the other.
    curl_easy_pause(easy(m_curl), (m_paused ? CURLPAUSE_RECV : 0) | (m_sendPaused ? CURLPAUSE_SEND : 0));
}

void HttpTransfer::fail(QNetworkReply::NetworkError code, const QString& message)
{
    // Only the first end counts: a later failure, a second curlDone() or a check firing after the
    // end changes nothing.
    if (m_finished)
        return;
    // Also the success path: curlDone() ends every transfer here with NoError. The handle is freed
    // at once, and the end is reported later by dispatch().
    release();
    m_finished = true;
    m_error = code;
    m_errorString = message;
    m_endToTell = true;
    pending();
}

void HttpTransfer::curlDone(int code, const char* message)
{
    if (m_finished)
        return;
    const auto result = static_cast<CURLcode>(code);
    // These two are checked before libcurl's code, because onWrite and onHeader stop the transfer
    // by returning 0, which libcurl reports as a write error of its own.
    if (m_tooLarge) {
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("The answer is larger than %1 bytes").arg(m_maximumBody));
        return;
    }
    if (m_headerTooLong) {
        fail(QNetworkReply::ProtocolFailure,
             QStringLiteral("The server's answer had a header too long to read"));
        return;
    }
    if (result != CURLE_OK) {
        long osError = 0;
        // The OS error is read while the handle still exists; the fail() below frees it.
        if (m_curl)
            curl_easy_getinfo(easy(m_curl), CURLINFO_OS_ERRNO, &osError);
        const Failure failure = failureOf(code, osError, m_headersDone, m_request.url.host());
        // libcurl's own words are for the log; the reader gets the program's.
        logInfo(QStringLiteral("HTTP transfer to %1 failed: %2 (libcurl %3, errno %4)")
                    .arg(m_request.url.host(),
                         QString::fromUtf8(message && *message ? message : curl_easy_strerror(result)))
                    .arg(code)
                    .arg(osError));
        fail(failure.code, failure.words);
        return;
    }
    // Example: a transfer that completed with status 404 fails with ContentNotFoundError, and its
    // words name the address and the server's reason phrase.
    if (const auto statusError = errorOfStatus(m_status); statusError != QNetworkReply::NoError) {
        fail(statusError, QStringLiteral("Error transferring %1 - server replied: %2")
                              .arg(m_request.url.toString(), QString::fromLatin1(m_reason)));
        return;
    }
    fail(QNetworkReply::NoError, QString());
}

void HttpTransfer::pending()
{
    m_transport->markPending(this);
}

void HttpTransfer::dispatch()
{
    // Emits in a fixed order: metadata, upload progress, download progress with readyRead, then
    // finished. After each signal it checks through the QPointer whether a slot deleted or stopped
    // the transfer, before touching members again.
    if (m_stopped)
        return;
    const QPointer<HttpTransfer> alive(this);
    if (m_metaToTell) {
        m_metaToTell = false;
        emit metaDataChanged();
        if (!alive || m_stopped)
            return;
    }
    if (m_uploadToTell) {
        m_uploadToTell = false;
        emit uploadProgress(m_bodySent, m_bodySize);
        if (!alive || m_stopped)
            return;
    }
    // Download progress waits for the final headers, so a reader never sees bytes before
    // metaDataChanged; the flag stays raised until then.
    if (m_bytesToTell && m_headersDone) {
        m_bytesToTell = false;
        emit downloadProgress(m_received, m_announced);
        if (!alive || m_stopped)
            return;
        if (bytesAvailable() > 0) {
            emit readyRead();
            if (!alive || m_stopped)
                return;
        }
    }
    if (m_endToTell) {
        m_endToTell = false;
        emit finished();
    }
}

void HttpTransfer::moved(qint64 bytes)
{
    // Bytes moved in either direction reset both the Clock mark and the real-time timer, and count
    // toward the current speed window.
    m_lastMoved = Clock::shared().now();
    m_realSinceMoved.start();
    m_movedInWindow += bytes;
}

void HttpTransfer::setAlsoWaitRealTime(bool on)
{
    alsoWaitRealTime = on;
}

bool HttpTransfer::alsoWaitsRealTime()
{
    return alsoWaitRealTime;
}

void HttpTransfer::armSilenceCheck(double delay)
{
    if (Scheduler* s = scheduler())
        s->after(
            delay, this, [this] { checkSilence(); }, QStringLiteral("silence"));
}

void HttpTransfer::checkSilence()
{
    const double timeout = m_request.silenceTimeoutMs / 1000.0;
    // Example: a 30 s time-out, a last move at 100 and now 120 give left = 10, so the check
    // re-arms for 10 s; at 130 or later the transfer fails.
    const double left = m_lastMoved + timeout - Clock::shared().now();
    // While the transfer is held back on this side, silence is not the server's, so the whole
    // time-out starts again.
    if (heldByUs() || realTimeLeft(m_realSinceMoved, timeout)) {
        armSilenceCheck(timeout);
    } else if (left > 1e-6) {
        armSilenceCheck(left);
    } else {
        fail(QNetworkReply::OperationCanceledError,
             QStringLiteral("The server sent nothing for %1 seconds").arg(timeout));
    }
}

void HttpTransfer::startSpeedWindow()
{
    // Already running: a second start, from onHeader or onRead, keeps the current window and its
    // count.
    if (m_speedWindow)
        return;
    m_speedWindow = true;
    m_movedInWindow = 0;
    m_pausedInWindow = heldByUs();
    m_realWindow.start();
    armSpeedCheck();
}

void HttpTransfer::restSpeedWindow()
{
    if (!m_speedWindow)
        return;
    m_speedWindow = false;
    // Cancels only the speed check; the silence check keeps running and judges the server's
    // thinking time.
    if (Scheduler* s = scheduler())
        s->cancel(this, QStringLiteral("speed"));
}

void HttpTransfer::armSpeedCheck()
{
    if (Scheduler* s = scheduler())
        s->after(
            kLowSpeedTime, this, [this] { checkSpeed(); }, QStringLiteral("speed"));
}

void HttpTransfer::checkSpeed()
{
    if (realTimeLeft(m_realWindow, kLowSpeedTime)) {
        // The window goes on until the wall has seen it whole too.
        armSpeedCheck();
        return;
    }
    // The window needs kLowSpeedLimit × kLowSpeedTime bytes. For example, a limit of L bytes/s
    // over T seconds needs L·T bytes moved.
    const qint64 least = qint64(kLowSpeedLimit * kLowSpeedTime);
    // A window in which the transfer was paused or held back is never judged, only restarted.
    if (!heldByUs() && !m_pausedInWindow && m_movedInWindow < least) {
        fail(QNetworkReply::TimeoutError,
             QStringLiteral("The transfer moved fewer than %1 bytes a second for %2 seconds")
                 .arg(kLowSpeedLimit)
                 .arg(kLowSpeedTime));
        return;
    }
    m_movedInWindow = 0;
    m_realWindow.start();
    m_pausedInWindow = heldByUs();
    armSpeedCheck();
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t length = size * count;
    if (!t->m_answerBegun) {
        // The answer has begun: from here the speed rule counts, whatever the server took to think.
        t->m_answerBegun = true;
        t->startSpeedWindow();
    }
    // A server that sends headers without end is refused before they fill the memory.
    t->m_headerBytes += qint64(length);
    // Only lines before the end of the final header block are held to the cap. Returning 0 makes
    // libcurl stop, and curlDone() then reports m_headerTooLong.
    if (!t->m_headersDone && t->m_headerBytes > kMaxHeaderBytes) {
        t->m_headerTooLong = true;
        return 0;
    }
    QByteArray line(data, qsizetype(length));
    t->moved(qint64(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Example: "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found"; "HTTP/2 200" has
    // no second space, so the reason is empty.
    if (line.startsWith("HTTP/")) {
        // A new answer begins (after an interim one): only the last counts.
        t->m_headers.clear();
        const QList<QByteArray> words = line.split(' ');
        t->m_status = words.size() > 1 ? words.at(1).toInt() : 0;
        const qsizetype reason = line.indexOf(' ', line.indexOf(' ') + 1);
        t->m_reason = reason > 0 ? line.mid(reason + 1) : QByteArray();
    } else if (line.isEmpty()) {
        // Interim answers (100 Continue) count towards the headers, and a server sending them
        // without end is held to the same cap.
        if (t->m_status >= 200 && !t->m_headersDone) {
            t->m_headersDone = true;
            bool known = false;
            // Read from the final headers only; without a valid Content-Length, m_announced is -1
            // and downloadProgress reports an unknown total.
            const qint64 announced = t->header("Content-Length").trimmed().toLongLong(&known);
            t->m_announced = known ? announced : -1;
            t->m_metaToTell = true;
            t->pending();
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0 && !t->m_headersDone) {
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (auto& [key, existing] : t->m_headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                existing += ", " + value;
                return length;
            }
        }
        t->m_headers.append({name, value});
    }
    return length;
}

size_t HttpTransfer::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<HttpTransfer*>(self);
    const qint64 length = qint64(size * count);
    if (t->m_stopped)
        return 0;
    // Held back until the reader has taken what waits: the connection holds the server back.
    if (t->bytesAvailable() >= t->m_readAhead) {
        t->m_paused = true;
        t->m_pausedInWindow = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Example: with a cap of 1000, 900 bytes received and a chunk of 300, 100 bytes are kept and
    // m_received becomes 1000. Returning 0 makes libcurl fail, and curlDone() reports the answer
    // as too large.
    if (t->m_maximumBody >= 0 && t->m_received + length > t->m_maximumBody) {
        // The reader still gets the bytes up to the cap, and so sees the cap reached.
        const qint64 upToCap = t->m_maximumBody - t->m_received;
        t->m_buffer.append(data, upToCap);
        t->m_received += upToCap;
        t->m_bytesToTell = true;
        t->m_tooLarge = true;
        t->pending();
        return 0;
    }
    t->m_buffer.append(data, length);
    t->m_received += length;
    t->moved(length);
    // Full now: whatever comes next waits for the reader, whether or not libcurl has offered it.
    if (t->isHeldByReader())
        t->m_pausedInWindow = true;
    t->m_bytesToTell = true;
    t->pending();
    return size_t(length);
}

size_t HttpTransfer::onRead(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<HttpTransfer*>(self);
    const qint64 room = qint64(size * count);
    qint64 n = 0;
    if (t->m_request.multipart) {
        // A multipart device may have nothing ready, which pauses sending until moreToRead, or
        // fail, which aborts and is reported by failureOf() as an unreadable body.
        n = t->m_request.multipart->read(data, room);
        if (n == MultipartBody::kNothingReady) {
            // Sending waits for the device (moreToRead), not counted against the server.
            t->m_sendPaused = true;
            t->m_pausedInWindow = true;
            return CURL_READFUNC_PAUSE;
        }
        if (n < 0)
            return CURL_READFUNC_ABORT;
    } else if (t->m_request.body) {
        // A plain body is copied from m_bodySent on; after onSeek rewinds, it starts again from 0.
        n = std::min(room, t->m_request.body->size() - t->m_bodySent);
        std::memcpy(data, t->m_request.body->constData() + t->m_bodySent, size_t(n));
    } else {
        return CURL_READFUNC_ABORT;
    }
    t->m_bodySent += n;
    t->moved(n);
    // The first body bytes start the speed rule, so a stalling upload counts against it.
    if (n > 0 && !t->m_bodyDone)
        t->startSpeedWindow();
    // A read of 0 tells libcurl the body has ended; reaching m_bodySize counts as sent as well.
    if (n == 0 || t->m_bodySent == t->m_bodySize) {
        // Sent: until the answer begins, the server's thinking belongs to the time-out.
        t->m_bodyDone = true;
        if (!t->m_answerBegun && t->m_request.silenceTimeoutMs > 0)
            t->restSpeedWindow();
    }
    t->m_uploadToTell = true;
    t->pending();
    return size_t(n);
}

int HttpTransfer::onSeek(void* self, long long offset, int origin)
{
    auto* t = static_cast<HttpTransfer*>(self);
    // Only a rewind to the very start is possible; any other offset or origin is refused.
    if (offset != 0 || origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    if (t->m_request.multipart && !t->m_request.multipart->rewind())
        return CURL_SEEKFUNC_FAIL;
    // Rewinding restarts the count, so upload progress and the end-of-body check begin again from
    // zero.
    t->m_bodySent = 0;
    t->m_bodyDone = false;
    return CURL_SEEKFUNC_OK;
}

} // namespace platform
