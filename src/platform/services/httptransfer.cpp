#include "platform/services/httptransfer.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/mainthread.h"
#include "platform/foundation/scheduler.h"
#include "platform/foundation/sharedinstance.h"
#include "platform/services/httptransport.h"
#include "platform/services/multipartbody.h"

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

// The checks run on the program's Scheduler, which lives on the main thread; a worker that
// fetches on a thread of its own keeps its own watch.
Scheduler* scheduler()
{
    return MainThread::isCurrent() ? SharedInstance<Scheduler>::get() : nullptr;
}

std::atomic<bool> alsoWaitRealTime{false};

// Whether the wall has not yet seen `seconds` pass since `timer` started (never, unless asked).
bool realTimeLeft(const QElapsedTimer& timer, double seconds)
{
    return alsoWaitRealTime && timer.isValid() && timer.elapsed() < qint64(seconds * 1000);
}

// The error a status stands for, as the program's readers know them.
QNetworkReply::NetworkError errorOfStatus(int status)
{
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

QNetworkReply::NetworkError errorOfCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return QNetworkReply::NoError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
        return QNetworkReply::ProtocolFailure;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

HttpTransfer::HttpTransfer(Request request, QObject* parent) : QObject(parent), m_request(std::move(request))
{
    start();
}

HttpTransfer::~HttpTransfer()
{
    stop();
}

void HttpTransfer::start()
{
    if (m_request.url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        startDataUrl();
        return;
    }
    CURL* c = curl_easy_init();
    m_curl = c;
    m_errorBuffer = new char[CURL_ERROR_SIZE];
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(c, CURLOPT_PRIVATE, this);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(c, CURLOPT_URL, m_request.url.toEncoded().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // No proxy from the environment: the program talks to the hosts it names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The answer is handed over as it came; its reader decodes what it asked for.
    curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 16L * 1024);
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
        typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
    }
    if (m_request.multipart && !typed)
        list = curl_slist_append(
            list, QByteArray("Content-Type: " + m_request.multipart->contentType()).constData());
    // The body goes at once, without waiting for a go-ahead few servers send.
    list = curl_slist_append(list, "Expect:");
    m_headerList = list;
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    const QByteArray& verb = m_request.verb;
    if (m_request.body || m_request.multipart) {
        if (m_request.multipart) {
            m_request.multipart->rewind();
            m_bodySize = m_request.multipart->size();
        } else {
            m_bodySize = m_request.body->size();
        }
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &HttpTransfer::onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, this);
        curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, &HttpTransfer::onSeek);
        curl_easy_setopt(c, CURLOPT_SEEKDATA, this);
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

    m_realSinceMoved.start();
    m_realWindow.start();
    // The program's clock is the main thread's: a worker's transfer keeps no watch on it.
    if (Scheduler* s = scheduler()) {
        m_lastMoved = Clock::shared().now();
        if (m_request.silenceTimeoutMs > 0)
            armSilenceCheck(m_request.silenceTimeoutMs / 1000.0);
        s->after(
            kLowSpeedTime, this, [this] { checkSpeed(); }, QStringLiteral("speed"));
    }
    HttpTransport::shared().add(c);
}

// An answer carried in the address itself, as the network stack gives one.
void HttpTransfer::startDataUrl()
{
    const QByteArray text = m_request.url.toEncoded();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("The data address carries no data"));
        return;
    }
    const QByteArray head = text.mid(5, comma - 5);
    const QByteArray data = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    m_buffer = head.endsWith(";base64") ? QByteArray::fromBase64(data) : data;
    m_received = m_buffer.size();
    m_headersDone = true;
    m_headers.append({"Content-Type", head.endsWith(";base64") ? head.chopped(7) : head});
    m_headers.append({"Content-Length", QByteArray::number(m_buffer.size())});
    m_finished = true;
    m_metaToTell = m_bytesToTell = m_endToTell = true;
    pending();
}

void HttpTransfer::stop()
{
    m_stopped = true;
    release();
}

void HttpTransfer::release()
{
    if (Scheduler* s = scheduler())
        s->cancelAll(this);
    if (m_curl) {
        HttpTransport::shared().remove(m_curl);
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
    m_readAhead = bytes > 0 ? bytes : kDefaultReadAhead;
    resume();
}

QByteArray HttpTransfer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

qint64 HttpTransfer::read(char* data, qint64 maximum)
{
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
    resume();
    return n;
}

// Lets a transfer the reader held back go on once it has taken what waited.
void HttpTransfer::resume()
{
    if (!m_paused || !m_curl || bytesAvailable() >= m_readAhead)
        return;
    m_paused = false;
    if (m_readPos > 0) {
        m_buffer.remove(0, m_readPos);
        m_readPos = 0;
    }
    // libcurl hands over what it held at once, inside this call, to onWrite (which only keeps it).
    curl_easy_pause(easy(m_curl), CURLPAUSE_CONT);
    pending();
}

void HttpTransfer::fail(QNetworkReply::NetworkError code, const QString& message)
{
    if (m_finished)
        return;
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
    if (m_tooLarge) {
        fail(QNetworkReply::UnknownContentError,
             QStringLiteral("The answer is larger than %1 bytes").arg(m_maximumBody));
        return;
    }
    if (result != CURLE_OK) {
        QString words = QString::fromUtf8(message && *message ? message : curl_easy_strerror(result));
        // The words the user is shown for the common case are the system's own.
        long osError = 0;
        if (result == CURLE_COULDNT_CONNECT && m_curl &&
            curl_easy_getinfo(easy(m_curl), CURLINFO_OS_ERRNO, &osError) == CURLE_OK &&
            osError == ECONNREFUSED)
            words = QStringLiteral("Connection refused");
        fail(errorOfCurl(result), words);
        return;
    }
    if (const auto statusError = errorOfStatus(m_status); statusError != QNetworkReply::NoError) {
        fail(statusError, QStringLiteral("Error transferring %1 - server replied: %2")
                              .arg(m_request.url.toString(), QString::fromLatin1(m_reason)));
        return;
    }
    fail(QNetworkReply::NoError, QString());
}

void HttpTransfer::pending()
{
    HttpTransport::shared().markPending(this);
}

void HttpTransfer::dispatch()
{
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
    if (scheduler())
        m_lastMoved = Clock::shared().now();
    m_realSinceMoved.start();
    m_movedInWindow += bytes;
}

void HttpTransfer::setAlsoWaitRealTime(bool on)
{
    alsoWaitRealTime = on;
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
    const double left = m_lastMoved + timeout - Clock::shared().now();
    if (heldByReader() || realTimeLeft(m_realSinceMoved, timeout)) {
        armSilenceCheck(timeout);
    } else if (left > 1e-6) {
        armSilenceCheck(left);
    } else {
        fail(QNetworkReply::OperationCanceledError,
             QStringLiteral("The server sent nothing for %1 seconds").arg(timeout));
    }
}

void HttpTransfer::checkSpeed()
{
    if (realTimeLeft(m_realWindow, kLowSpeedTime)) {
        // The window goes on until the wall has seen it whole too.
        if (Scheduler* s = scheduler())
            s->after(
                kLowSpeedTime, this, [this] { checkSpeed(); }, QStringLiteral("speed"));
        return;
    }
    const qint64 least = qint64(kLowSpeedLimit * kLowSpeedTime);
    if (!heldByReader() && !m_pausedInWindow && m_movedInWindow < least) {
        fail(QNetworkReply::TimeoutError,
             QStringLiteral("The transfer moved fewer than %1 bytes a second for %2 seconds")
                 .arg(kLowSpeedLimit)
                 .arg(kLowSpeedTime));
        return;
    }
    m_movedInWindow = 0;
    m_realWindow.start();
    m_pausedInWindow = heldByReader();
    if (Scheduler* s = scheduler())
        s->after(
            kLowSpeedTime, this, [this] { checkSpeed(); }, QStringLiteral("speed"));
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t length = size * count;
    QByteArray line(data, qsizetype(length));
    t->moved(qint64(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new answer begins (after an interim one): only the last counts.
        t->m_headers.clear();
        const QList<QByteArray> words = line.split(' ');
        t->m_status = words.size() > 1 ? words.at(1).toInt() : 0;
        const qsizetype reason = line.indexOf(' ', line.indexOf(' ') + 1);
        t->m_reason = reason > 0 ? line.mid(reason + 1) : QByteArray();
    } else if (line.isEmpty()) {
        if (t->m_status >= 200 && !t->m_headersDone) {
            t->m_headersDone = true;
            bool known = false;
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
    if (t->heldByReader())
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
        n = t->m_request.multipart->read(data, room);
        if (n < 0)
            return CURL_READFUNC_ABORT;
    } else if (t->m_request.body) {
        n = std::min(room, t->m_request.body->size() - t->m_bodySent);
        std::memcpy(data, t->m_request.body->constData() + t->m_bodySent, size_t(n));
    } else {
        return CURL_READFUNC_ABORT;
    }
    t->m_bodySent += n;
    t->moved(n);
    t->m_uploadToTell = true;
    t->pending();
    return size_t(n);
}

int HttpTransfer::onSeek(void* self, long long offset, int origin)
{
    auto* t = static_cast<HttpTransfer*>(self);
    if (offset != 0 || origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    if (t->m_request.multipart && !t->m_request.multipart->rewind())
        return CURL_SEEKFUNC_FAIL;
    t->m_bodySent = 0;
    return CURL_SEEKFUNC_OK;
}

} // namespace platform
